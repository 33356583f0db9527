#pragma once

// A private sound server (PulseAudio, or PipeWire with its PulseAudio service) for one test,
// and players that feed it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Points this process (and the clients it starts) at a private runtime folder for its lifetime:
// XDG_RUNTIME_DIR and PULSE_SERVER, restored afterwards.
class PulseEnvironment
{
public:
    PulseEnvironment();
    PulseEnvironment(const PulseEnvironment&) = delete;
    PulseEnvironment& operator=(const PulseEnvironment&) = delete;
    ~PulseEnvironment();

    QString path() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("pulse/native")); }

private:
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

    explicit PulseServer(const PulseEnvironment& env, const QStringList& sinks);
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() { kill(); }

    static Kind kind();
    static bool available();
    static QString nullSink(int channels);

    // True once the socket accepts clients and the sinks are there (on PipeWire: the first of
    // them is the default, which WirePlumber decides a moment after it appears); the servers'
    // output otherwise, to show in a failure.
    bool waitReady();
    QByteArray output();

    // Freezes the server: its socket still takes connections, but nobody answers.
    void freeze();
    void kill();

private:
    QProcess* start(const QString& program, const QStringList& args, const QProcessEnvironment& environment);
    // Starts the stack in order, each part once the one it needs listens. Device monitors are off,
    // so that a machine's own sound cards (or cameras) never join a test's server; settings and
    // restored stream volumes live in the environment's folder.
    void startPipeWire();
    bool waitForFile(const QString& path);
    // Runs pactl against this server; its output in `out`. False when it failed.
    bool pactl(const QStringList& args, QByteArray* out = nullptr);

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
    static std::unique_ptr<Playback> file(const QString& path);
    static std::unique_ptr<Playback> raw(const QByteArray& data);
    Playback() { m_process.setProcessChannelMode(QProcess::ForwardedChannels); }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback();

    static bool available();
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    bool succeeded() const
    {
        return finished() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};
