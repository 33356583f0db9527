#pragma once

#include "widgets/knob.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A window with a knob at (20, 20), a label for it and a line edit to move the focus to. Max is
// written before Min, the order in which a loaded form applies them.
struct KnobFixture
{
    QWidget window;
    Knob* knob = new Knob(&window);
    QLabel* label = new QLabel(&window);
    QLineEdit* other = new QLineEdit(&window);

    KnobFixture(int min = 0, int max = 100, int position = 0)
    {
        window.resize(220, 140);
        knob->setObjectName("knob");
        knob->move(20, 20);
        knob->setMax(max);
        knob->setMin(min);
        knob->setPosition(position);
        label->setGeometry(20, 100, 120, 20);
        other->setGeometry(100, 20, 100, 24);
    }

    [[nodiscard]] bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};
