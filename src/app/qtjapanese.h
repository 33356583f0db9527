#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, file dialogs and their messages) in Japanese, like the rest of
// the program, whatever the user's locale; dates and sizes in those dialogs follow the Japanese
// locale too. Loads Qt's translation from its translations folder (Debian package
// qt6-translations-l10n). False when it is missing: Qt's texts then stay English.
bool installQtJapanese(QCoreApplication& app);
