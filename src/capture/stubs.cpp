// Capture and preview commands of the main window.
#include "app/unit1.h"

// The handlers from here on have empty bodies: a signal or call that reaches one returns at once,
// its arguments unread and the form's state unchanged, so callers can expect no picture, file or
// menu change from them.
void TForm0123456789::acSaveExecute(QObject*) {}
void TForm0123456789::gamenCapture(QObject*, int) {}
void TForm0123456789::gamenCapture2(QObject*, int, double) {}
void TForm0123456789::pmVMR9Click(QObject*) {}
void TForm0123456789::pmVMR7Click(QObject*) {}
void TForm0123456789::pmVideoClick(QObject*) {}
void TForm0123456789::pmMediaClick(QObject*) {}
void TForm0123456789::pmSubSeleVMR9Click(QObject*) {}
void TForm0123456789::pmSubSeleVMR7Click(QObject*) {}
void TForm0123456789::pmSubSeleBideoClick(QObject*) {}
void TForm0123456789::pmSubSeleMediaClick(QObject*) {}
void TForm0123456789::ProgressBar1MouseEnter(QObject*) {}
void TForm0123456789::ProgressBar1MouseMove(QObject*, int, int) {}
void TForm0123456789::ProgressBar1MouseLeave(QObject*) {}
