#pragma once

#include <QObject>

// The About box: version line, help text, one modeless window.
class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionLineAndHelpText();
    void oneModelessWindowKeepsItsScrollPosition();
};
