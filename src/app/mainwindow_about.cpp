/*
 * Shows the About box and brings it forward.
 */
#include "app/mainwindow.h"

#include "settings/aboutbox.h"

void MainWindow::showAbout()
{
    // Null when never set or already destroyed.
    if (!m_about)
        return;
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
