#pragma once

// Real player processes in a private session: a copy of the executable in a folder of its own
// (so its settings and list files live there) and a private runtime folder for the instance lock
// and socket. The test's own XDG_RUNTIME_DIR points there while this object lives.
#include "platform/system/instancechannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class PlayerProcesses
{
public:
    static inline const QString WindowClass = QStringLiteral("TForm0123456789");

    PlayerProcesses()
    {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test finds the players' windows in the same session.
        m_testRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_exe = m_dir.filePath(QStringLiteral("kinovue"));
        m_ok = m_runtime.isValid() && m_dir.isValid() && QFile::copy(QStringLiteral(KINOVUE_EXE), m_exe);
    }
    ~PlayerProcesses()
    {
        killAll();
        qputenv("XDG_RUNTIME_DIR", m_testRuntime);
    }

    bool isValid() const { return m_ok; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString runtimePath() const { return m_runtime.path(); }

    QProcess* start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(m_exe, args);
        p->waitForStarted();
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    static bool windowUp() { return sys::RunningWindow::find(WindowClass).has_value(); }

    // Closes whatever window answers until every player started here has ended; false when one is
    // still running at the deadline.
    bool closeAll(int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!allEnded()) {
            if (deadline.hasExpired())
                return false;
            if (auto window = sys::RunningWindow::find(WindowClass))
                window->sendClose();
            else
                waitForAny(50); // one still starting up, or ending
        }
        return true;
    }

    void killAll()
    {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

private:
    void waitForAny(int ms)
    {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->waitForFinished(ms);
                return;
            }
        }
    }
    bool allEnded() const
    {
        for (const auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning)
                return false;
        }
        return true;
    }

    QByteArray m_testRuntime;
    QTemporaryDir m_runtime;
    QTemporaryDir m_dir;
    QString m_exe;
    bool m_ok = false;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
