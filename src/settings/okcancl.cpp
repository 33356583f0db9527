/*
 * Shows a fixed-size modal notice with a check box for not showing it again. The OK button and the
 * close box both end in done, which stores the choice through FormClose before the dialog closes.
 * Esc is swallowed, and each show started by the program centres the dialog on the parent's
 * screen.
 */
#include "settings/okcancl.h"

#include "app/placement.h"
#include "app/unit1.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

TOKRightDlg::TOKRightDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKRightDlg"));
    setWindowTitle(QStringLiteral("Kinovue"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(339, 179);
    setModal(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, 6, 329, 130);

    // Created after the bevel, so it lies on top of it; its rectangle fits inside the bevel's and
    // leaves the border visible.
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(8, 10, 321, 120);
    Memo2->setReadOnly(true);
    Memo2->setFrameShape(QFrame::NoFrame);
    QPalette pal = Memo2->palette();
    // The button colour as background makes the read-only memo look like part of the dialog
    // instead of an input field.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    pal.setColor(QPalette::Text, Qt::black);
    Memo2->setPalette(pal);
    QFont f = Memo2->font();
    f.setPixelSize(12);
    Memo2->setFont(f);
    Memo2->setPlainText(QStringLiteral("注！Kinovue.exeは「管理者として実行」してください。\n"
                                       "普通に起動しただけでは、画面キャプチャやプレビュー表示\n"
                                       "が(VIDEO以外で)できない場合があります。\n"
                                       "方法としては、Kinovue.exeを右クリックして、\n"
                                       "[プロパティ]→[互換性]→[すべてのユーザの設定を変更]→\n"
                                       "[管理者としてこのプログラムを実行する]にチェックを入れる\n"
                                       "→[OK]→[OK]です。"));

    CheckBox1 = new QCheckBox(QStringLiteral("次回からこのダイアログを表示しない"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 154, 217, 17);
    CheckBox1->setChecked(false);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(245, 150, 75, 25);
    // Lets Enter press the button.
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TOKRightDlg::OKBtnClick()
{
    accept();
}

void TOKRightDlg::FormClose()
{
    // The box asks not to show the notice again, so its state is stored inverted: checked gives
    // false.
    ShowNotice = !CheckBox1->isChecked();
}

void TOKRightDlg::done(int result)
{
    // Runs before the base class hides the dialog and emits its signals, so anything reacting to
    // them finds the choice already stored.
    FormClose();
    QDialog::done(result);
}

void TOKRightDlg::keyPressEvent(QKeyEvent* e)
{
    // There is no cancel: Esc does nothing.
    if (e->key() == Qt::Key_Escape) {
        // Returning here keeps the key from QDialog, whose handler would reject the dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TOKRightDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // those must not move the dialog.
    if (e->spontaneous())
        return;
    // Centred on the screen (the main window's), frame included.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QScreen* screen = anchor->screen();
    if (!screen)
        return;
    // Created at the first show and reused by later ones.
    if (!m_placement)
        m_placement = new OuterPlacement(this);
    const QRect area = screen->availableGeometry();
    // Centres the outer size, then converts it back to a client rectangle. With a frame of 30
    // above and 1 on the other sides, 339 x 179 grows to 341 x 210, and that is what gets centred.
    m_placement->place([this, area](const QMargins& frame) {
        QRect outer(QPoint(), size().grownBy(frame));
        outer.moveCenter(area.center());
        return OuterPlacement::clientFor(outer, frame);
    });
}
