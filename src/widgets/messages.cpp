#include "widgets/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {
const QString Caption = QStringLiteral("Kinovue");
}

void showInfoMessage(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Information, Caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Information, Caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void reportError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, Caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
