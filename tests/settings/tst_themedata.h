#pragma once

#include "windowtest.h"

#include <QObject>

#include <memory>

// The theme table: readable colours in every theme, and a damaged table.
class TestThemeData : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void init();
    void cleanup();

    void everyThemeHasReadableText_data();
    void everyThemeHasReadableText();
    void damagedThemeData_data();
    void damagedThemeData();
};
