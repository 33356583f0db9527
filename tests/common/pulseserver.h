#pragma once

// A private sound server (PulseAudio, or PipeWire with its PulseAudio service) for one test,
// and players that feed it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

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

// The sound server a test talks to through libpulse, in the environment's folder: `pulseaudio`
// in the foreground with the given sink modules and the local socket; or, when
// KINOVUE_SOUND_SERVER=pipewire (ctest runs the sound tests once with each), the stack of
// Debian's desktop: a session bus, `pipewire`, `wireplumber` and `pipewire-pulse`, with the
// sinks loaded through `pactl load-module`. Killed (not asked) when the object goes.
class PulseServer
{
public:
    enum class Kind
    {
        PulseAudio,
        PipeWire
    };

    explicit PulseServer(const PulseEnvironment& env, const QStringList& sinks) : m_env(env), m_sinks(sinks)
    {
        if (kind() == Kind::PipeWire) {
            startPipeWire();
            return;
        }
        QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n")};
        for (const QString& sink : sinks)
            args << QStringLiteral("--load=") + sink;
        args << QStringLiteral("--load=module-native-protocol-unix");
        m_pulse = start(QStringLiteral("pulseaudio"), args, QProcessEnvironment::systemEnvironment());
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() { kill(); }

    static Kind kind()
    {
        return qgetenv("KINOVUE_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
    }
    static bool available()
    {
        const QStringList tools = kind() == Kind::PipeWire
                                      ? QStringList{QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"),
                                                    QStringLiteral("wireplumber"),
                                                    QStringLiteral("pipewire-pulse"), QStringLiteral("pactl")}
                                      : QStringList{QStringLiteral("pulseaudio")};
        return std::all_of(tools.begin(), tools.end(), [](const QString& tool) {
            return !QStandardPaths::findExecutable(tool).isEmpty();
        });
    }
    static QString nullSink(int channels)
    {
        return QStringLiteral("module-null-sink sink_name=spk rate=48000 channels=%1").arg(channels);
    }

    // True once the socket accepts clients and the sinks are there (on PipeWire: the first of
    // them is the default, which WirePlumber decides a moment after it appears); the servers'
    // output otherwise, to show in a failure.
    bool waitReady()
    {
        const auto running = [&] {
            return std::all_of(m_processes.begin(), m_processes.end(),
                               [](const auto& p) { return p->state() != QProcess::NotRunning; });
        };
        if (!QTest::qWaitFor([&] { return QFile::exists(m_env.socketPath()) || !running(); }, 10000) ||
            !running())
            return false;
        if (kind() == Kind::PulseAudio)
            return true;
        for (const QString& sink : m_sinks)
            if (!pactl(QStringList{QStringLiteral("load-module")} + sink.split(QLatin1Char(' '))))
                return false;
        if (m_sinks.isEmpty())
            return true;
        const QString first =
            m_sinks.front().section(QStringLiteral("sink_name="), 1).section(QLatin1Char(' '), 0, 0);
        QByteArray defaultSink;
        return QTest::qWaitFor(
            [&] {
                return pactl({QStringLiteral("get-default-sink")}, &defaultSink) &&
                       defaultSink.trimmed() == first.toUtf8();
            },
            10000);
    }
    QByteArray output()
    {
        for (const auto& p : m_processes)
            m_output += p->readAll();
        return m_output;
    }

    // Freezes the server: its socket still takes connections, but nobody answers.
    void freeze()
    {
        if (m_pulse)
            ::kill(pid_t(m_pulse->processId()), SIGSTOP);
    }
    void kill()
    {
        if (m_processes.empty())
            return;
        output();
        // The PulseAudio side first, as a server that dies does; the rest of the stack after it.
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            QProcess& p = **it;
            if (p.state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(p.processId()), SIGCONT);
            p.kill();
            p.waitForFinished();
        }
        m_processes.clear();
        m_pulse = nullptr;
        // A killed server leaves its sockets behind; a new one replaces them.
        QFile::remove(m_env.socketPath());
        for (const char* name : {"pipewire-0", "pipewire-0.lock", "bus"})
            QFile::remove(m_env.path() + QLatin1Char('/') + QLatin1String(name));
    }

private:
    QProcess* start(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProcessEnvironment(environment);
        process->start(program, args);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // Starts the stack in order, each part once the one it needs listens. Device monitors are off,
    // so that a machine's own sound cards (or cameras) never join a test's server; settings and
    // restored stream volumes live in the environment's folder.
    void startPipeWire()
    {
        const QString dir = m_env.path();
        QDir(dir).mkpath(QStringLiteral("config/wireplumber/main.lua.d"));
        QDir(dir).mkpath(QStringLiteral("config/wireplumber/bluetooth.lua.d"));
        writeFile(dir + QStringLiteral("/config/wireplumber/main.lua.d/51-test.lua"),
                  "alsa_monitor.enabled = false\n"
                  "v4l2_monitor.enabled = false\n"
                  "libcamera_monitor.enabled = false\n");
        writeFile(dir + QStringLiteral("/config/wireplumber/bluetooth.lua.d/51-test.lua"),
                  "bluez_monitor.enabled = false\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString bus = QStringLiteral("unix:path=") + dir + QStringLiteral("/bus");
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir + QStringLiteral("/state"));
        environment.remove(QStringLiteral("PIPEWIRE_REMOTE"));
        environment.remove(QStringLiteral("PIPEWIRE_RUNTIME_DIR"));

        start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
               QStringLiteral("--address=") + bus},
              environment);
        if (!waitForFile(dir + QStringLiteral("/bus")))
            return;
        start(QStringLiteral("pipewire"), {}, environment);
        if (!waitForFile(dir + QStringLiteral("/pipewire-0")))
            return;
        start(QStringLiteral("wireplumber"), {}, environment);
        m_pulse = start(QStringLiteral("pipewire-pulse"), {}, environment);
    }

    bool waitForFile(const QString& path)
    {
        return QTest::qWaitFor(
                   [&] { return QFile::exists(path) || m_processes.back()->state() == QProcess::NotRunning; },
                   10000) &&
               QFile::exists(path);
    }

    static void writeFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    // Runs pactl against this server; its output in `out`. False when it failed.
    bool pactl(const QStringList& args, QByteArray* out = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("pactl"), args);
        const bool ok =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const QByteArray text = p.readAll();
        if (out)
            *out = text;
        else if (!ok)
            m_output += "pactl " + args.join(QLatin1Char(' ')).toUtf8() + ": " + text;
        return ok;
    }

    const PulseEnvironment& m_env;
    QStringList m_sinks;
    std::vector<std::unique_ptr<QProcess>> m_processes; // in start order
    QProcess* m_pulse = nullptr;                        // the one that serves the PulseAudio socket
    QByteArray m_output;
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
