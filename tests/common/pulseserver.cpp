/*
 * Runs a private sound server for a test and plays sound into it. The environment object must
 * exist first: it points the runtime folder and server address at a temporary folder, which child
 * processes inherit. The server is then either PulseAudio alone or a PipeWire stack, and waitReady
 * has to succeed before clients use it. Processes are kept in start order, which the shutdown
 * reverses, and their printed text is gathered for diagnosis.
 */
#include "pulseserver.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <signal.h>

PulseEnvironment::PulseEnvironment()
    : m_oldRuntime(qgetenv("XDG_RUNTIME_DIR")), m_oldServer(qgetenv("PULSE_SERVER"))
{
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    // Set as well, because an inherited PULSE_SERVER would take precedence over the socket in the
    // new runtime folder.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketPath()));
}

PulseEnvironment::~PulseEnvironment()
{
    const auto restore = [](const char* name, const QByteArray& value) {
        // A null value means the variable was unset before, which is not the same as set but
        // empty.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", m_oldRuntime);
    restore("PULSE_SERVER", m_oldServer);
}

PulseServer::PulseServer(const PulseEnvironment& env, const QStringList& sinks) : m_env(env), m_sinks(sinks)
{
    // The sinks are not loaded on this path; waitReady does that once the server answers.
    if (kind() == Kind::PipeWire) {
        startPipeWire();
        return;
    }
    // Staying in the foreground keeps QProcess attached to the real server, and an idle time of -1
    // keeps it alive without clients. With -n no default script runs, so only the modules named
    // here load.
    QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("-n")};
    for (const QString& sink : sinks)
        args << QStringLiteral("--load=") + sink;
    // Comes after the sinks, so that they exist by the time the socket waitReady looks for
    // appears.
    args << QStringLiteral("--load=module-native-protocol-unix");
    // Off the session bus: a PulseAudio there claims a name only one can hold, which the test
    // environment's own server or a test running beside this one may have.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_pulse = start(QStringLiteral("pulseaudio"), args, environment);
}

PulseServer::Kind PulseServer::kind()
{
    // Any other value, or none, selects PulseAudio.
    return qgetenv("KINOVUE_SOUND_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

bool PulseServer::available()
{
    const QStringList tools = kind() == Kind::PipeWire
                                  ? QStringList{QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"),
                                                QStringLiteral("wireplumber"),
                                                QStringLiteral("pipewire-pulse"), QStringLiteral("pactl")}
                                  : QStringList{QStringLiteral("pulseaudio")};
    return std::all_of(tools.begin(), tools.end(),
                       [](const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); });
}

QString PulseServer::nullSink(int channels)
{
    // MonitorRecorder listens to spk.monitor, so the sink name must stay in step with it.
    return QStringLiteral("module-null-sink sink_name=spk rate=48000 channels=%1").arg(channels);
}

bool PulseServer::waitReady()
{
    const auto running = [&] {
        return std::all_of(m_processes.begin(), m_processes.end(),
                           [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    // A process that dies ends the wait early; the second check rejects a socket whose server is
    // already gone.
    if (!QTest::qWaitFor([&] { return QFile::exists(m_env.socketPath()) || !running(); }, 10000) ||
        !running())
        return false;
    if (kind() == Kind::PulseAudio)
        return true;
    // Splitting at spaces makes the module name and each of its settings a separate pactl
    // argument.
    for (const QString& sink : m_sinks)
        if (!pactl(QStringList{QStringLiteral("load-module")} + sink.split(QLatin1Char(' '))))
            return false;
    if (m_sinks.isEmpty())
        return true;
    // "module-null-sink sink_name=spk rate=48000 channels=2" yields "spk".
    const QString first =
        m_sinks.front().section(QStringLiteral("sink_name="), 1).section(QLatin1Char(' '), 0, 0);
    QByteArray defaultSink;
    // The default sink is chosen some time after loading, and a client that names no device would
    // play elsewhere until then.
    return QTest::qWaitFor(
        [&] {
            return pactl({QStringLiteral("get-default-sink")}, &defaultSink) &&
                   defaultSink.trimmed() == first.toUtf8();
        },
        10000);
}

QByteArray PulseServer::output()
{
    // Reading drains each process, so the text is accumulated and repeated calls return everything
    // so far.
    for (const auto& p : m_processes)
        m_output += p->readAll();
    return m_output;
}

void PulseServer::freeze()
{
    // A stopped process keeps its socket open, so clients meet a server that does not answer
    // rather than a closed connection.
    if (m_pulse)
        ::kill(pid_t(m_pulse->processId()), SIGSTOP);
}

void PulseServer::kill()
{
    if (m_processes.empty())
        return;
    // Collects the remaining text before the process objects that hold it are destroyed.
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
    // Pointed into the list just cleared; null makes a later freeze do nothing.
    m_pulse = nullptr;
    // A killed server leaves its sockets behind; a new one replaces them.
    QFile::remove(m_env.socketPath());
    // Startup takes the existence of "bus" and "pipewire-0" as readiness, so leftovers would let
    // the next stage start too early.
    for (const char* name : {"pipewire-0", "pipewire-0.lock", "bus"})
        QFile::remove(m_env.path() + QLatin1Char('/') + QLatin1String(name));
}

QProcess* PulseServer::start(const QString& program, const QStringList& args,
                             const QProcessEnvironment& environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProcessEnvironment(environment);
    process->start(program, args);
    m_processes.push_back(std::move(process));
    // The list holds pointers, so this address stays valid when later starts make it grow.
    return m_processes.back().get();
}

// Each stage waits for the socket of the one before. If one fails, the rest are not started and
// waitReady returns false.
void PulseServer::startPipeWire()
{
    const QString dir = m_env.path();
    QDir(dir).mkpath(QStringLiteral("config/wireplumber/main.lua.d"));
    QDir(dir).mkpath(QStringLiteral("config/wireplumber/bluetooth.lua.d"));
    // With hardware monitoring off, the machine's real devices do not appear as sinks beside the
    // test's own.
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
    // Inherited values could lead the clients to a PipeWire outside this folder.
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

bool PulseServer::waitForFile(const QString& path)
{
    // Call this right after starting the process that creates the file: only the last one started
    // is watched for an early exit.
    return QTest::qWaitFor(
               [&] { return QFile::exists(path) || m_processes.back()->state() == QProcess::NotRunning; },
               10000) &&
           QFile::exists(path);
}

bool PulseServer::pactl(const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("pactl"), args);
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray text = p.readAll();
    // A caller that takes the text handles failure itself, so polling for the default sink does
    // not fill the log.
    if (out)
        *out = text;
    else if (!ok)
        m_output += "pactl " + args.join(QLatin1Char(' ')).toUtf8() + ": " + text;
    return ok;
}

std::unique_ptr<Playback> Playback::file(const QString& path)
{
    auto p = std::make_unique<Playback>();
    p->m_process.start(QStringLiteral("paplay"), {path});
    return p;
}

std::unique_ptr<Playback> Playback::raw(const QByteArray& data)
{
    auto p = std::make_unique<Playback>();
    p->m_process.start(QStringLiteral("paplay"),
                       {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
    p->m_process.write(data);
    // Closes once the queued data is written, so paplay sees the end of its input and can finish.
    p->m_process.closeWriteChannel();
    return p;
}

Playback::~Playback()
{
    // Cuts off a sound still playing instead of waiting for its end.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool Playback::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty();
}
