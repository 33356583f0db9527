/*
 * Builds a window with an icon, a bold version label, a description and read-only help text from a
 * resource. The constructor creates the widgets and loads the help, then calls FormCreate, which
 * needs them in place because it fills the label and puts the version above the loaded text.
 */
#include "settings/about.h"

#include "app/unit1.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Kinovue"));
    resize(832, 884);

    auto* icon = new QLabel(this);
    icon->setGeometry(8, 7, 33, 33);
    icon->setScaledContents(true);
    icon->setPixmap(QApplication::windowIcon().pixmap(33, 33));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(55, 6);

    Label2 = new QLabel(QStringLiteral("Qt 6 / GStreamer / PulseAudio で動くメディアプレーヤー"), this);
    Label2->move(55, 28);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont memoFont(QStringLiteral("BIZ UDPゴシック"));
    memoFont.setPixelSize(15);
    Memo1->setFont(memoFont);
    QFile help(QStringLiteral(":/about/help.txt"));
    // If the resource cannot be opened, the memo stays empty and ends up showing only the version
    // heading.
    if (help.open(QIODevice::ReadOnly))
        Memo1->setPlainText(QString::fromUtf8(help.readAll()));

    auto* layout = new QVBoxLayout(this);
    // Keeps the top 50 pixels free for the icon and labels, which are placed by hand outside the
    // layout.
    layout->setContentsMargins(0, 50, 0, 0);
    layout->addWidget(Memo1);
    FormCreate();
}

void TAboutBox::FormCreate()
{
    Label1->setText(QStringLiteral("Kinovue V2.8"));
    Label1->adjustSize();
    // Prepends to whatever the memo holds, so a second call would repeat the heading.
    Memo1->setPlainText(QStringLiteral("Kinovue V2.8\n\n") + Memo1->toPlainText());
    Memo1->moveCursor(QTextCursor::Start);
}
