#pragma once

#include <QString>

class QWidget;

// The message boxes of the program: caption "Kinovue", information icon.
void showInfoMessage(QWidget* owner, const QString& text);
// A Yes/No confirmation with Yes as the default; true for Yes.
bool askYesNo(QWidget* owner, const QString& text);
// The standard error report: shows the error and lets the program go on.
void reportError(const QString& text);
