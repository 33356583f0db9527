/*
 * A modal dialog that turns one line of text into a time in the player's file. The constructor
 * fills the line with the current time, and accept() either takes that time as it is or has
 * goToTarget() read the text. Only a line that reads closes the dialog as accepted, and target()
 * then returns the stored time.
 */
#include "app/gotodialog.h"

#include "player/gototarget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GoToDialog::GoToDialog(double frameRate, double duration, double current, QWidget* parent, double firstFrame)
    : QDialog(parent), m_frameRate(frameRate), m_duration(duration), m_current(current),
      m_firstFrame(firstFrame), m_currentText(goToTimeText(current))
{
    setObjectName(QStringLiteral("Form_GoTo"));
    setWindowTitle(QStringLiteral("指定位置へ移動"));
    setModal(true);

    auto* hint = new QLabel(
        QStringLiteral("時間（時:分:秒、分:秒、秒）か、フレーム番号（#番号、最初のフレームは #0）:"), this);
    hint->setObjectName(QStringLiteral("Label_Hint"));

    m_edit = new QLineEdit(m_currentText, this);
    m_edit->setObjectName(QStringLiteral("Edit_Target"));
    // Everything is selected, so typing replaces the filled-in time at once.
    m_edit->selectAll();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label_Message"));
    m_message->setWordWrap(true);
    // The line is kept when empty, so that a message does not resize the dialog.
    m_message->setMinimumHeight(m_message->fontMetrics().height());

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToDialog::reject);
    // A message is about the line it was given for.
    connect(m_edit, &QLineEdit::textEdited, m_message, &QLabel::clear);

    auto* column = new QVBoxLayout(this);
    column->addWidget(hint);
    column->addWidget(m_edit);
    column->addWidget(m_message);
    column->addWidget(buttons);
    // The dialog stays at its layout's size hint: the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<double> GoToDialog::target() const
{
    // The result is checked as well, so a time stored by an earlier acceptance is not returned
    // after a later cancel.
    return result() == QDialog::Accepted ? m_target : std::nullopt;
}

void GoToDialog::accept()
{
    // An untouched line skips goToTarget(), so its checks against frame rate and duration do not
    // apply here.
    if (m_edit->text() == m_currentText) {
        m_target = m_current;
        QDialog::accept();
        return;
    }
    const base::Expected<double, GoToError> target =
        goToTarget(m_edit->text(), m_frameRate, m_duration, m_firstFrame);
    // Returning without QDialog::accept() is what keeps the dialog open; m_target is left as it
    // was.
    if (!target) {
        m_message->setText(goToErrorText(target.error()));
        m_edit->setFocus();
        return;
    }
    m_target = *target;
    QDialog::accept();
}
