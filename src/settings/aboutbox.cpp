/*
 * Builds the About window and decides where it first appears. The constructor lays out the icon,
 * labels and memo and loads the help resource, then startUp writes the version into the label and
 * above the help. Placement waits for the first show event, and a flag keeps later ones from
 * moving the window.
 */
#include "settings/aboutbox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Used for both the label and the heading in the memo, so the two cannot differ.
const QString Version = QStringLiteral("Kinovue V2.8");
}

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Kinovue"));
    QFont boxFont(QStringLiteral("MS Sans Serif"));
    boxFont.setPixelSize(13);
    setFont(boxFont);
    resize(832, 884);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 7, 33, 33);
    icon->setScaledContents(true);
    icon->setPixmap(QApplication::windowIcon().pixmap(33, 33));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(55, 6);

    Label2 = new QLabel(QStringLiteral("Qt 6・GStreamer・PulseAudio で動く Linux 版"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(55, 28);
    Label2->adjustSize();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont(QStringLiteral("BIZ UDPゴシック"));
    memoFont.setPixelSize(15);
    Memo1->setFont(memoFont);
    QFile help(QStringLiteral(":/about/help.txt"));
    // A resource that cannot be opened leaves the memo empty; startUp still adds the version line.
    if (help.open(QIODevice::ReadOnly))
        Memo1->setPlainText(QString::fromUtf8(help.readAll()));

    // The top strip of 50 pixels holds the icon and the two labels; the memo fills the rest.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 50, 0, 0);
    layout->addWidget(Memo1);
    // Must come after the widgets exist and the help is loaded, since setPlainText would wipe out
    // the inserted heading.
    startUp();
}

void AboutBox::startUp()
{
    Label1->setText(Version);
    // The label was created empty and is not in the layout, so it has to be sized to its new text
    // here.
    Label1->adjustSize();
    // The version line and an empty line go above the help text.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::Start);
    // Inserts without replacing the help; each further call would add another heading.
    cursor.insertText(Version + QStringLiteral("\n\n"));
    Memo1->moveCursor(QTextCursor::Start);
}

void AboutBox::showEvent(QShowEvent* e)
{
    // Centred on the screen the first time; later it comes back where the user left it.
    if (!m_placed) {
        // Set even when no screen is found, so centring is tried only once.
        m_placed = true;
        if (const QScreen* screen = QApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            // The available area leaves out space reserved by panels or task bars.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(e);
}
