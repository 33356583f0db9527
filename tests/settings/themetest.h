#pragma once

// Helpers shared by the theme tests.
#include "app/mainwindow.h"
#include "themes/themes.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>

#include <memory>

inline const QString BuiltInData = QStringLiteral(":/themes/themes.json");

// Picks entry i of the theme list as the user does.
inline void pick(MainWindow* w, int i)
{
    w->controls().styleList->setCurrentIndex(i);
    Q_EMIT w->controls().styleList->activated(i);
}

// Every message box on screen, whoever opened it.
inline QList<QMessageBox*> messageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

inline void closeMessageBoxes()
{
    for (QMessageBox* box : messageBoxes())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QByteArray builtInJson()
{
    QFile f(BuiltInData);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every theme test starts in a fresh folder with the plain Windows theme, and leaves the
// built-in data and that theme behind it.
inline std::unique_ptr<WindowFixture> startThemeTest()
{
    return std::make_unique<WindowFixture>();
}

inline void endThemeTest(std::unique_ptr<WindowFixture>& fx)
{
    closeMessageBoxes();
    fx.reset();
}
