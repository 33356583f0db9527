// frameprobe: starts a player, times its first video frame on the X screen, then measures
// its CPU use and peak memory over a stretch of playback.
//
//   frameprobe [--timeout-ms N] [--play-s S] [--log FILE] -- command [args...]
//
// Prints one line: first_frame_ms=... cpu_per_s=... peak_rss_mb=... window_ms=... poll_ms=...
// (NA where no frame appeared in time or the player quit early; window_ms is when the first
// window was mapped, poll_ms the mean time of one read-back: the first frame's resolution).
//
// First frame: every top-level window mapped on the screen is read back (MIT-SHM) every ~2 ms
// and scanned for the marker that bench/make_media.sh draws into every frame of the bench
// clip: at the right end of a black strip, four boxes of equal width, black-white-black-white.
// Time runs from just before fork() to the end of the read-back that saw the marker.
// CPU: user+sys ticks of every process in the player's process group (from /proc) at the
// first frame and after S seconds of playback, divided by the wall time between them.
// Peak memory: the sum of VmHWM of the group's processes, read just before the player is ended.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Windows vanish while we read them; such errors only mean "skip this window".
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A shared-memory image of one size, re-made when the window's size changes.
class ShmImage
{
public:
    ShmImage(Display* dpy, int width, int height) : m_dpy(dpy)
    {
        const int screen = DefaultScreen(dpy);
        m_image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap,
                                  nullptr, &m_info, width, height);
        if (!m_image)
            return;
        m_info.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * height, IPC_CREAT | 0600);
        m_info.shmaddr = m_image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
        m_info.readOnly = False;
        XShmAttach(dpy, &m_info);
        XSync(dpy, False);
        // Marked for removal now, so the segment goes away with us whatever happens.
        shmctl(m_info.shmid, IPC_RMID, nullptr);
    }
    ~ShmImage()
    {
        if (!m_image)
            return;
        XShmDetach(m_dpy, &m_info);
        XSync(m_dpy, False);
        XDestroyImage(m_image); // frees the header only; the data is the segment
        shmdt(m_info.shmaddr);
    }
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    XImage* image() const { return m_image; }
    bool fits(int width, int height) const
    {
        return m_image && m_image->width == width && m_image->height == height;
    }

private:
    Display* m_dpy;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
};

struct Run
{
    bool white;
    int start;
    int end; // one past the last pixel
    int length() const { return end - start; }
};

// Black/white runs along one row, sampling every second pixel (the marker's boxes are at
// least 8 pixels wide); grey pixels between runs (scaling, compression) are skipped.
void rowRuns(const XImage* img, int y, std::vector<Run>& runs)
{
    runs.clear();
    const auto* row = reinterpret_cast<const unsigned char*>(img->data) + size_t(y) * img->bytes_per_line;
    for (int x = 0; x < img->width; x += 2) {
        const unsigned char* p = row + size_t(x) * 4; // BGRX
        const int lum = (p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8;
        if (lum > 64 && lum < 192)
            continue;
        const bool white = lum >= 192;
        if (!runs.empty() && runs.back().white == white && x - runs.back().end <= 4)
            runs.back().end = x + 2;
        else
            runs.push_back({white, x, x + 2});
    }
}

// Right end x of the marker in this row, or nullopt: a black run at least as long as the
// three runs after it (white, black, white), those three of one length within a tolerance.
std::optional<int> findMarker(const XImage* img, int y, std::vector<Run>& runs)
{
    rowRuns(img, y, runs);
    for (size_t i = 0; i + 3 < runs.size(); ++i) {
        const Run& b0 = runs[i];
        const Run& w1 = runs[i + 1];
        const Run& b2 = runs[i + 2];
        const Run& w3 = runs[i + 3];
        if (b0.white || !w1.white || b2.white || !w3.white)
            continue;
        const int len = w1.length();
        const int tol = std::max(4, len / 5);
        if (len < 8 || std::abs(b2.length() - len) > tol || std::abs(w3.length() - len) > tol ||
            b0.length() < len - tol)
            continue;
        // Runs must touch (gaps only from the skipped grey edge pixels).
        if (w1.start - b0.end > 4 || b2.start - w1.end > 4 || w3.start - b2.end > 4)
            continue;
        return w3.end;
    }
    return std::nullopt;
}

// True when three scanned rows in a row (every third row is scanned) show the marker ending
// at the same x.
bool hasMarker(const XImage* img)
{
    static std::vector<Run> runs;
    int matches = 0;
    int lastEnd = -100;
    for (int y = 0; y < img->height; y += 3) {
        const std::optional<int> end = findMarker(img, y, runs);
        if (!end) {
            matches = 0;
            continue;
        }
        matches = std::abs(*end - lastEnd) <= 4 ? matches + 1 : 1;
        lastEnd = *end;
        if (matches >= 3)
            return true;
    }
    return false;
}

struct ProcStats
{
    double cpuSeconds = 0;
    double peakRssKb = 0;
};

// CPU (own and reaped children) and peak RSS summed over every process in the group.
ProcStats groupStats(pid_t pgid)
{
    ProcStats stats;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    DIR* proc = opendir("/proc");
    if (!proc)
        return stats;
    while (const dirent* entry = readdir(proc)) {
        char* endp = nullptr;
        const long pid = std::strtol(entry->d_name, &endp, 10);
        if (*endp != '\0' || pid <= 0)
            continue;
        const std::string base = "/proc/" + std::string(entry->d_name);
        FILE* f = std::fopen((base + "/stat").c_str(), "r");
        if (!f)
            continue;
        char buf[1024] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        // Fields after the command name, which is in parentheses and may hold spaces.
        const char* rest = std::strrchr(buf, ')');
        long pgrp = 0;
        unsigned long utime = 0, stime = 0;
        long cutime = 0, cstime = 0;
        if (!rest ||
            std::sscanf(rest + 2, "%*c %*d %ld %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu %ld %ld", &pgrp,
                        &utime, &stime, &cutime, &cstime) != 5 ||
            pgrp != pgid)
            continue;
        stats.cpuSeconds += double(utime + stime + cutime + cstime) / ticks;
        if (FILE* s = std::fopen((base + "/status").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, s))
                if (std::strncmp(line, "VmHWM:", 6) == 0)
                    stats.peakRssKb += std::atof(line + 6);
            std::fclose(s);
        }
    }
    closedir(proc);
    return stats;
}

bool alive(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// TERM to the whole group, KILL after three seconds, then reap.
void endGroup(pid_t pid)
{
    kill(-pid, SIGTERM);
    const auto t0 = Clock::now();
    while (alive(pid) && msSince(t0) < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

pid_t startPlayer(char** argv, const char* logPath)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in >= 0)
        dup2(in, 0);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    execvp(argv[0], argv);
    std::fprintf(stderr, "frameprobe: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: frameprobe [--timeout-ms N] [--play-s S] [--log FILE] -- command [args...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int timeoutMs = 20000;
    double playSeconds = 10;
    const char* logPath = "/dev/null";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc)
            return usage();
        if (std::strcmp(argv[i], "--timeout-ms") == 0)
            timeoutMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--play-s") == 0)
            playSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--log") == 0)
            logPath = argv[++i];
        else
            return usage();
    }
    if (i + 1 >= argc)
        return usage();
    char** command = argv + i + 1;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || !XShmQueryExtension(dpy)) {
        std::fprintf(stderr, "frameprobe: no X display with MIT-SHM\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(dpy);
    const int screenW = DisplayWidth(dpy, DefaultScreen(dpy));
    const int screenH = DisplayHeight(dpy, DefaultScreen(dpy));
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto t0 = Clock::now();
    const pid_t pid = startPlayer(command, logPath);
    std::set<Window> mapped;
    std::optional<ShmImage> shm;
    std::optional<double> firstFrameMs;
    std::optional<double> windowMs; // first top-level window mapped, for context
    double grabMsTotal = 0;
    int grabs = 0;
    while (!firstFrameMs && msSince(t0) < timeoutMs && alive(pid)) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root) {
                mapped.insert(ev.xmap.window);
                if (!windowMs)
                    windowMs = msSince(t0);
            } else if (ev.type == UnmapNotify && ev.xunmap.event == root)
                mapped.erase(ev.xunmap.window);
            else if (ev.type == DestroyNotify && ev.xdestroywindow.event == root)
                mapped.erase(ev.xdestroywindow.window);
        }
        for (const Window w : mapped) {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(dpy, w, &attrs))
                continue;
            // Read the screen under the window, so whatever its children show is included.
            const int x = std::max(0, attrs.x), y = std::max(0, attrs.y);
            const int width = std::min(screenW, attrs.x + attrs.width) - x;
            const int height = std::min(screenH, attrs.y + attrs.height) - y;
            if (width < 16 || height < 9)
                continue;
            if (!shm || !shm->fits(width, height))
                shm.emplace(dpy, width, height);
            if (!shm->image())
                continue;
            const auto g0 = Clock::now();
            if (!XShmGetImage(dpy, root, shm->image(), x, y, AllPlanes))
                continue;
            grabMsTotal += msSince(g0);
            ++grabs;
            if (hasMarker(shm->image())) {
                firstFrameMs = msSince(t0);
                break;
            }
        }
        if (!firstFrameMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double pollMs = grabs ? grabMsTotal / grabs : 0;
    char window[32] = "NA";
    if (windowMs)
        std::snprintf(window, sizeof window, "%.1f", *windowMs);
    char context[64];
    std::snprintf(context, sizeof context, "window_ms=%s poll_ms=%.2f", window, pollMs);

    if (!firstFrameMs) {
        const bool exited = !alive(pid);
        endGroup(pid);
        std::printf("first_frame_ms=NA cpu_per_s=NA peak_rss_mb=NA %s (%s)\n", context,
                    exited ? "player exited" : "no frame before the timeout");
        return 1;
    }

    const ProcStats atFrame = groupStats(pid);
    const auto tFrame = Clock::now();
    const auto deadline = tFrame + std::chrono::duration<double>(playSeconds);
    while (Clock::now() < deadline && alive(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool played = alive(pid);
    const ProcStats atEnd = groupStats(pid);
    const double wallSeconds = msSince(tFrame) / 1000;
    endGroup(pid);
    shm.reset();
    XCloseDisplay(dpy);
    if (!played) {
        std::printf("first_frame_ms=%.1f cpu_per_s=NA peak_rss_mb=NA %s (player exited)\n", *firstFrameMs,
                    context);
        return 1;
    }
    std::printf("first_frame_ms=%.1f cpu_per_s=%.4f peak_rss_mb=%.1f %s\n", *firstFrameMs,
                (atEnd.cpuSeconds - atFrame.cpuSeconds) / wallSeconds, atEnd.peakRssKb / 1024, context);
    return 0;
}
