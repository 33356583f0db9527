#include "settings/startupnotice.h"

#include "widgets/placement.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// What holds on this system, one memo line per line: no elevated rights are needed, and where the
// settings and the playlist go.
QString noticeText()
{
    return QStringLiteral("Kinovue は普通のユーザーの権限で動きます。\n"
                          "キャプチャもプレビューも、root（管理者）\n"
                          "として実行しなくても使えます。\n"
                          "設定とプレイリストは実行ファイルと同じ\n"
                          "フォルダに、そこに書き込めないときは\n"
                          "~/.config/kinovue/ に保存します。");
}

} // namespace

StartupNotice::StartupNotice(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKRightDlg"));
    setWindowTitle(QStringLiteral("Kinovue"));
    // A title bar with the close box only: no window menu, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(339, 179);
    setModal(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, 6, 329, 130);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(8, 10, 321, 120);
    Memo2->setReadOnly(true);
    Memo2->setFrameShape(QFrame::NoFrame);
    // The lines break where the text does, never inside a word; they are short enough to fit.
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette pal = Memo2->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    pal.setColor(QPalette::Text, Qt::black);
    Memo2->setPalette(pal);
    QFont f = Memo2->font();
    f.setPixelSize(12);
    Memo2->setFont(f);
    Memo2->setPlainText(noticeText());

    CheckBox1 = new QCheckBox(QStringLiteral("次回からこのダイアログを表示しない"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 154, 217, 17);
    CheckBox1->setChecked(false);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(245, 150, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { okClicked(); });
}

void StartupNotice::okClicked()
{
    accept();
}

void StartupNotice::recordChoice()
{
    m_showNextTime = !CheckBox1->isChecked();
}

void StartupNotice::done(int result)
{
    recordChoice();
    QDialog::done(result);
}

void StartupNotice::keyPressEvent(QKeyEvent* e)
{
    // There is no cancel: Esc does nothing.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void StartupNotice::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // Centred on the screen (the main window's), frame included.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QScreen* screen = anchor->screen();
    if (!screen)
        return;
    if (!m_placement)
        m_placement = new OuterPlacement(this);
    const QRect area = screen->availableGeometry();
    m_placement->place([this, area](const QMargins& frame) {
        QRect outer(QPoint(), size().grownBy(frame));
        outer.moveCenter(area.center());
        return OuterPlacement::clientFor(outer, frame);
    });
}
