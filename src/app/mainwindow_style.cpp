// Choosing the window theme from the tool bar's list.
#include "app/mainwindow.h"

#include "themes/themes.h"
#include "widgets/messages.h"

#include <QComboBox>

void MainWindow::fillThemeList()
{
    ui.styleList->addItems(m_themes.styleNames());
    ui.styleList->setCurrentIndex(ui.styleList->findText(m_themes.activeStyleName()));
    // A damaged theme table still lets the program start, in the look it has.
    if (const QString error = m_themes.dataError(); !error.isEmpty())
        reportError(error);
}

void MainWindow::applyTheme(int index)
{
    const QString name =
        index >= 0 && index < ui.styleList->count() ? ui.styleList->itemText(index) : QString();
    m_themes.trySetStyle(name);
}

void MainWindow::themeChosen()
{
    const int i = ui.styleList->currentIndex();
    if (i == m_settings.style)
        return;
    applyTheme(i);
    m_settings.style = i;
    // The windows are restyled in place and the video goes on showing, so there is nothing to
    // tell the user: no message after a change.
    // Renewed after every change of look. The panel keeps its window here, so this only
    // attaches the same callback afresh.
    destroyDropTarget();
    createDropTarget();
}
