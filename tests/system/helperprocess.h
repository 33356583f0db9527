#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

// A running sys_helper (see sys_helper.cpp). Closing its stdin ends it.
class HelperProcess
{
public:
    // `inChild` runs in the child before the helper starts (to change its user, for instance).
    explicit HelperProcess(const QStringList& args, const std::function<void()>& inChild = {})
        : m_process(std::make_unique<QProcess>())
    {
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (inChild)
            m_process->setChildProcessModifier(inChild);
        m_process->start(QStringLiteral(SYS_HELPER_PATH), args);
    }
    ~HelperProcess()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    QProcess& process() { return *m_process; }

    // The next line the helper prints, or "<eof>" when it ends (or hangs) first.
    QString nextLine()
    {
        while (!m_process->canReadLine()) {
            if (!m_process->waitForReadyRead(20000))
                return QStringLiteral("<eof>");
        }
        return QString::fromUtf8(m_process->readLine()).trimmed();
    }

    void send(const QByteArray& line) { m_process->write(line + '\n'); }

    // Closes its stdin and waits for it to end; true when it exited normally with status 0 (a
    // sanitizer report at exit turns the status non-zero).
    bool finish()
    {
        m_process->closeWriteChannel();
        return m_process->waitForFinished(20000) && m_process->exitStatus() == QProcess::NormalExit &&
               m_process->exitCode() == 0;
    }

private:
    std::unique_ptr<QProcess> m_process;
};
