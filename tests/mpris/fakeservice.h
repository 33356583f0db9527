#pragma once

// The test's side of tests/mpris/fakescreensaver.cpp: starts it on the session bus and reads
// its record of calls as it grows.
#include "waiting.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

class FakeScreenSaverProcess
{
public:
    // Started and owning its name on return (check isReady()). `arguments`: see fakescreensaver.cpp.
    explicit FakeScreenSaverProcess(const QStringList& arguments = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.start(QStringLiteral(FAKE_SCREENSAVER), arguments);
        QTRY_VERIFY_NO_RETURN(isReady() || m_process.state() == QProcess::NotRunning);
    }
    ~FakeScreenSaverProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool isReady() const { return m_lines.contains(QStringLiteral("ready")); }
    const QStringList& lines() const { return m_lines; }
    // The lines that start with `prefix` and name `caller`.
    QStringList calls(const QString& prefix, const QString& caller) const
    {
        QStringList found;
        for (const QString& line : m_lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.value(0) == prefix && words.contains(caller))
                found << line;
        }
        return found;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QStringList m_lines;
};
