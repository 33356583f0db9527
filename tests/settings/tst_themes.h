#pragma once

#include "windowtest.h"

#include <QObject>

#include <memory>

// The theme list, switching themes across every window, stored indexes and damaged data.
class TestThemes : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStartListsEveryTheme();
    void everyThemeHasReadableText_data();
    void everyThemeHasReadableText();
    void pickingAThemeRestylesEveryWindowAndIsStored_data();
    void pickingAThemeRestylesEveryWindowAndIsStored();
    void pickingTheCurrentEntryDoesNothing();
    void storedIndexOutsideTheList_data();
    void storedIndexOutsideTheList();
    void unknownNameKeepsTheLook();
    void videoAndDropSurviveAChange();
    void rapidChangesEndInTheLastPick();
    void damagedThemeData_data();
    void damagedThemeData();
};
