#include "app/unit1.h"

#include "settings/about.h"

// Shows the About window in front, without blocking the caller.
void TForm0123456789::acAboutExecute(QObject*)
{
    if (!AboutBox)
        return;
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}
