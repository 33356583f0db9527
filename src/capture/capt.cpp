/*
 * Builds the two capture windows' child widgets and layouts; each child has its window as parent
 * and is deleted with it.
 */
#include "capture/capt.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

TForm_Capture::TForm_Capture(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form_Capture"));
    setWindowTitle(QStringLiteral("Kinovue"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the image all spare height, while the status bar keeps its own.
    layout->addWidget(Image1, 1);
    layout->addWidget(StatusBar1);
    resize(640, 400);
}

TForm_Capture2::TForm_Capture2(QWidget* parent) : QWidget(parent, Qt::ToolTip)
{
    setObjectName(QStringLiteral("Form_Capture2"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The picture is stretched to fill the label without keeping its proportions, so a 4:3 frame
    // looks widened at 160 by 90.
    Image2->setScaledContents(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image2);
    resize(160, 90);
}
