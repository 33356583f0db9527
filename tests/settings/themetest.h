#pragma once

// Helpers shared by the theme tests.
#include "app/unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>

inline const QString BuiltInData = QStringLiteral(":/themes/themes.json");

// Picks entry i of the theme list as the user does.
inline void pick(TForm0123456789* w, int i)
{
    w->cbxStyle->setCurrentIndex(i);
    Q_EMIT w->cbxStyle->activated(i);
}

// The visible message boxes shown after a change.
inline QList<QMessageBox*> changeMessages()
{
    QList<QMessageBox*> boxes;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("StyleChangeMessage") && top->isVisible())
            boxes << static_cast<QMessageBox*>(top);
    }
    return boxes;
}

inline void closeChangeMessages()
{
    for (QMessageBox* box : changeMessages())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QByteArray builtInJson()
{
    QFile f(BuiltInData);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
