// Choosing the window theme from the tool bar's list.
#include "app/unit1.h"

#include "app/dialogs.h"
#include "settings/themes.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPointer>

namespace {

// The message after a change. One box at a time: changes in quick succession bring the
// open box forward instead of stacking copies of the same text.
QPointer<QMessageBox> ChangeMessage;

void showChangeMessage()
{
    if (!ChangeMessage) {
        // No owner window, so the main window stays usable while it is open.
        ChangeMessage = new QMessageBox(
            QMessageBox::Information, QStringLiteral("Kinovue"),
            QStringLiteral("フォームスタイルを変更しましたので、映像ファイルを選び直してください。"),
            QMessageBox::Ok);
        ChangeMessage->setObjectName(QStringLiteral("StyleChangeMessage"));
        ChangeMessage->setAttribute(Qt::WA_DeleteOnClose);
        ChangeMessage->setModal(false);
    }
    ChangeMessage->show();
    ChangeMessage->raise();
}

} // namespace

void TForm0123456789::styleSetting(QObject*)
{
    cbxStyle->addItems(ThemeManager::styleNames());
    cbxStyle->setCurrentIndex(cbxStyle->findText(ThemeManager::activeStyleName()));
    // A damaged theme table still lets the program start, in the look it has.
    if (const QString error = ThemeManager::dataError(); !error.isEmpty())
        reportError(error);
}

void TForm0123456789::styleHenko(int ban)
{
    const QString name = ban >= 0 && ban < cbxStyle->count() ? cbxStyle->itemText(ban) : QString();
    ThemeManager::trySetStyle(name);
}

void TForm0123456789::cbxStyleChange(QObject*)
{
    const int i = cbxStyle->currentIndex();
    if (i == StyleIndex)
        return;
    styleHenko(i);
    StyleIndex = i;
    showChangeMessage();
    // Renewed after every change of look. The panel keeps its window here, so this only
    // attaches the same callback afresh.
    destroyDropTarget();
    createDropTarget();
}
