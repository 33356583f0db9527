#pragma once

// A private PulseAudio server for one test, and players that feed it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

// Points this process (and the clients it starts) at a private runtime folder for its lifetime:
// XDG_RUNTIME_DIR and PULSE_SERVER, restored afterwards.
class PulseEnvironment
{
public:
    PulseEnvironment() : m_oldRuntime(qgetenv("XDG_RUNTIME_DIR")), m_oldServer(qgetenv("PULSE_SERVER"))
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketPath()));
    }
    PulseEnvironment(const PulseEnvironment&) = delete;
    PulseEnvironment& operator=(const PulseEnvironment&) = delete;
    ~PulseEnvironment()
    {
        restore("XDG_RUNTIME_DIR", m_oldRuntime);
        restore("PULSE_SERVER", m_oldServer);
    }

    QString path() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("pulse/native")); }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldRuntime;
    QByteArray m_oldServer;
};

// `pulseaudio` in the foreground with the given sink modules and the local socket, in the
// environment's folder. Killed (not asked) when the object goes.
class PulseServer
{
public:
    explicit PulseServer(const PulseEnvironment& env, const QStringList& sinks) : m_env(env)
    {
        QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n")};
        for (const QString& sink : sinks)
            args << QStringLiteral("--load=") + sink;
        args << QStringLiteral("--load=module-native-protocol-unix");
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("pulseaudio"), args);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() { kill(); }

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }
    static QString nullSink(int channels)
    {
        return QStringLiteral("module-null-sink sink_name=spk rate=48000 channels=%1").arg(channels);
    }

    // True once the socket accepts clients; the server's output otherwise, to show in a failure.
    bool waitReady()
    {
        return QTest::qWaitFor(
                   [&] {
                       return QFile::exists(m_env.socketPath()) || m_process.state() == QProcess::NotRunning;
                   },
                   10000) &&
               m_process.state() == QProcess::Running;
    }
    QByteArray output() { return m_process.readAll(); }

    // Freezes the server: its socket still takes connections, but nobody answers.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
        // A killed server leaves its socket behind; a new one replaces it.
        QFile::remove(m_env.socketPath());
    }

private:
    const PulseEnvironment& m_env;
    QProcess m_process;
};

// Plays a WAV file, or raw 48 kHz stereo 16-bit data fed on stdin, into the default sink.
class Playback
{
public:
    static std::unique_ptr<Playback> file(const QString& path)
    {
        auto p = std::make_unique<Playback>();
        p->m_process.start(QStringLiteral("paplay"), {path});
        return p;
    }
    static std::unique_ptr<Playback> raw(const QByteArray& data)
    {
        auto p = std::make_unique<Playback>();
        p->m_process.start(QStringLiteral("paplay"),
                           {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
        p->m_process.write(data);
        p->m_process.closeWriteChannel();
        return p;
    }
    Playback() { m_process.setProcessChannelMode(QProcess::ForwardedChannels); }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty(); }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    bool succeeded() const
    {
        return finished() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};
