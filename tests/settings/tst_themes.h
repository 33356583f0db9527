#pragma once

#include "windowtest.h"

#include <QObject>

#include <memory>

// The theme list and switching themes across every window, stored indexes, bad names.
class TestThemes : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStartListsEveryTheme();
    void pickingAThemeRestylesEveryWindowAndIsStored_data();
    void pickingAThemeRestylesEveryWindowAndIsStored();
    void pickingTheCurrentEntryDoesNothing();
    void storedIndexOutsideTheList_data();
    void storedIndexOutsideTheList();
    void unknownNameKeepsTheLook();
    void videoAndDropSurviveAChange();
    void rapidChangesEndInTheLastPick();
};
