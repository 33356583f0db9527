#pragma once

#include <QObject>

// The start-up notice: all of its text in view, in every theme.
class TestNotice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void wholeTextInViewWithoutBreaks_data();
    void wholeTextInViewWithoutBreaks();
};
