// Test helper, one role per run (argv[1]); it reports on stdout, one word a line, and lives until
// its stdin closes.
//   mutex <name>             prints "ready", waits for a line, creates the mutex, prints
//                            "first", "exists" or "invalid"
//   server <class> <answer>  serves the window class and prints "listening"; prints "foreground"
//                            or "close" per request; answer yes|no to close, or die (exit inside
//                            the handler)
//   raw <socket path>        connects with plain POSIX calls, sends a foreground request and
//                            prints "reply" or "dropped"
//   close <class>            waits up to 60 s for a window of the class, asks it to close and
//                            prints "closed" or "refused" ("none" when no window came); a test
//                            runs it as the user whose window it closes
#include "platform/system/instancechannel.h"
#include "platform/system/instancemutex.h"
#include "platform/system/instanceprotocol.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void say(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void waitForStdinEof()
{
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

int runMutex(const QString& name)
{
    say("ready");
    std::string line;
    std::getline(std::cin, line);
    const sys::InstanceMutex mutex = sys::InstanceMutex::create(name);
    say(!mutex.isValid() ? "invalid" : mutex.alreadyExists() ? "exists" : "first");
    waitForStdinEof();
    return 0;
}

int runServer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString answer = QString::fromLocal8Bit(argv[3]);
    sys::InstanceServer server;
    server.onForeground = [] { say("foreground"); };
    server.onClose = [answer] {
        say("close");
        if (answer == QLatin1String("die"))
            ::_exit(3);
        return answer == QLatin1String("yes");
    };
    if (!server.listen(QString::fromLocal8Bit(argv[2]))) {
        say("failed");
        return 1;
    }
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    say("listening");
    return app.exec();
}

int runRaw(const char* path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        say("unreachable");
        return 1;
    }
    const QByteArray request = sys::channel::encodeRequest({sys::channel::Command::Foreground});
    if (::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) != request.size()) {
        say("dropped");
        return 0;
    }
    char reply[sys::channel::kMaxFrameSize];
    say(::recv(fd, reply, sizeof reply, MSG_WAITALL) == sizeof reply ? "reply" : "dropped");
    return 0;
}

int runClose(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString className = QString::fromLocal8Bit(argv[2]);
    for (int tries = 0; tries < 600; ++tries) {
        if (std::optional<sys::RunningWindow> window = sys::RunningWindow::find(className)) {
            say(window->sendClose() == sys::RunningWindow::CloseReply::Agreed ? "closed" : "refused");
            return 0;
        }
        ::usleep(100 * 1000);
    }
    say("none");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "mutex" && argc == 3)
        return runMutex(QString::fromLocal8Bit(argv[2]));
    if (role == "server" && argc == 4)
        return runServer(argc, argv);
    if (role == "raw" && argc == 3)
        return runRaw(argv[2]);
    if (role == "close" && argc == 3)
        return runClose(argc, argv);
    std::fprintf(stderr,
                 "usage: sys_helper mutex <name> | server <class> yes|no|die | raw <path> | close <class>\n");
    return 2;
}
