// Choosing the window theme from the tool bar's list.
#include "app/unit1.h"

#include "app/dialogs.h"
#include "settings/themes.h"

#include <QComboBox>
#include <QMessageBox>

void TForm0123456789::styleSetting(QObject*)
{
    cbxStyle->addItems(ThemeManager::styleNames());
    cbxStyle->setCurrentIndex(cbxStyle->findText(ThemeManager::activeStyleName()));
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
    // Not owned by the main window, so the window stays usable while it is open.
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Kinovue"),
        QStringLiteral("フォームスタイルを変更しましたので、映像ファイルを選び直してください。"),
        QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    destroyDropTarget();
    createDropTarget();
}
