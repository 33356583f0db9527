#include "app/unit1.h"

#include "settings/about.h"

void TForm0123456789::acAboutExecute(QObject*)
{
    if (!m_about)
        return;
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
