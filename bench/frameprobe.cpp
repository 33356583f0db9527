// frameprobe: starts a player, times its first video frame on the X screen and reads which
// frame it is, watches the painted picture for gaps over the first seconds, then measures its
// CPU use (and that of given helper processes) and peak memory over a stretch of playback.
//
//   frameprobe [--timeout-ms N] [--gaps-s G] [--play-s S] [--also NAME=PID]... [--no-window]
//              [--log FILE] -- command [args...]
//
// Prints one line of key=value pairs (NA where there is no value):
//   first_frame_ms  start to the first frame of the bench clip on screen
//   first_index     that frame's number, read from its barcode
//   gap_ms          the longest time the painted frame number stood still, from the first frame
//                   until G seconds after the start (0 with --gaps-s 0); gap_after the frame
//                   number it stood still at; frames_seen how many different numbers were read
//   cpu_per_s       CPU seconds per wall second of the player's process group over S seconds
//   NAME_cpu_per_s  the same for the processes given by --also (several PIDs may share a NAME)
//   played_s        video seconds played over those S seconds, from the frame numbers on screen
//                   at both ends (the clip's 30 fps; one read-back each)
//   peak_rss_mb     peak resident memory of the group at the end
//   window_ms       start to the first top-level window mapped; poll_ms the mean time of one
//                   read-back (the time resolution of the frame figures)
//
// First frame: every top-level window mapped on the screen is read back (MIT-SHM) every ~2 ms
// and scanned for the marker that bench/make_media.sh draws into every frame of the bench
// clip: at the right end of a black strip, four boxes of equal width, black-white-black-white.
// Time runs from just before fork() to the end of the read-back that saw the marker. The
// marker's boxes give the strip's geometry, so the twelve bits left of it give the number.
// Gaps: after the first frame, that window is read back every ~4 ms until G seconds after the
// start; each read-back's number is compared with the last one.
// CPU: no read-backs run during the window (they would cost the X server and the player
// time). User+sys ticks of every process in the player's process group (own and reaped
// children) and of each --also process, read from /proc at the start of the window (G seconds
// after the start, or at the first frame if that is later) and S seconds later, divided by the
// wall time between them. With --no-window there is no screen to watch (a pipeline without a
// display): the window simply starts G seconds after the start.
// Peak memory: the sum of VmHWM of the group's processes, read just before the player is ended.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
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

// Where the marker was found in a read-back: a row through the strip, and the strip's boxes.
struct Strip
{
    int y;
    double left; // the picture's left edge: 16 boxes left of the marker's right end
    double box;  // one box's width
};

// The marker in this row, or nullopt: a black run at least as long as the three runs after it
// (white, black, white), those three of one length within a tolerance. The rightmost such
// pattern: the barcode's own bits can form it too (frame 10 is black-white-black-white in
// boxes 0 to 3).
std::optional<Strip> findMarker(const XImage* img, int y, std::vector<Run>& runs)
{
    rowRuns(img, y, runs);
    for (size_t i = runs.size(); i-- > 0;) {
        if (i + 3 >= runs.size())
            continue;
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
        // Run edges are found to within the sampling step; the midpoints between runs are
        // the boxes' edges to within a pixel.
        const double edge13 = (b0.end + w1.start) / 2.0;
        const double edge16 = w3.end - 1.0;
        const double box = (edge16 - edge13) / 3;
        return Strip{y, edge16 - 16 * box, box};
    }
    return std::nullopt;
}

// The strip when three scanned rows in a row (every third row is scanned) show the marker
// ending at the same x.
std::optional<Strip> findStrip(const XImage* img)
{
    static std::vector<Run> runs;
    int matches = 0;
    double lastEnd = -100;
    for (int y = 0; y < img->height; y += 3) {
        const std::optional<Strip> strip = findMarker(img, y, runs);
        if (!strip) {
            matches = 0;
            continue;
        }
        const double end = strip->left + 16 * strip->box;
        matches = std::abs(end - lastEnd) <= 4 ? matches + 1 : 1;
        lastEnd = end;
        if (matches >= 3)
            return strip;
    }
    return std::nullopt;
}

int luminance(const XImage* img, int x, int y)
{
    x = std::clamp(x, 0, img->width - 1);
    y = std::clamp(y, 0, img->height - 1);
    const auto* p = reinterpret_cast<const unsigned char*>(img->data) + size_t(y) * img->bytes_per_line +
                    size_t(x) * 4; // BGRX
    return (p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8;
}

// The frame number of the barcode, read at the middle of each box in the strip's row and
// two rows above it; -1 when the two rows disagree (a read-back caught mid-paint), a box is
// neither black nor white, or boxes 12 to 15 are not the marker.
int readNumber(const XImage* img, const Strip& strip)
{
    int number = 0;
    for (int k = 0; k < 16; ++k) {
        const int x = int(strip.left + (k + 0.5) * strip.box);
        const int a = luminance(img, x, strip.y);
        const int b = luminance(img, x, strip.y - 2);
        const bool white = a >= 160;
        if ((a > 96 && a < 160) || (white != (b >= 160)))
            return -1;
        if (k >= 12 && white != (k % 2 == 1))
            return -1;
        if (white && k < 12)
            number |= 1 << k;
    }
    return number;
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

// User+sys CPU seconds of one process (all its threads), or a negative value once it is gone.
double processCpu(pid_t pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return -1;
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* rest = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!rest ||
        std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A helper process whose CPU is counted beside the player's: the X server, the sound server.
struct Also
{
    std::string name;
    pid_t pid;
    double before = 0;
};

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
    std::fprintf(stderr, "usage: frameprobe [--timeout-ms N] [--gaps-s G] [--play-s S] [--also NAME=PID]...\n"
                         "                  [--no-window] [--log FILE] -- command [args...]\n");
    return 2;
}

// Formats a figure, or NA.
std::string figure(const char* format, std::optional<double> value)
{
    if (!value)
        return "NA";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, *value);
    return buf;
}

// The X side: the top-level windows on the screen and a read-back of one of them.
class ScreenReader
{
public:
    explicit ScreenReader(Display* dpy)
        : m_dpy(dpy), m_root(DefaultRootWindow(dpy)), m_width(DisplayWidth(dpy, DefaultScreen(dpy))),
          m_height(DisplayHeight(dpy, DefaultScreen(dpy)))
    {
        XSelectInput(dpy, m_root, SubstructureNotifyMask);
        XSync(dpy, False);
    }

    // Follows windows being mapped and unmapped; true once some window was mapped.
    bool update()
    {
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == m_root) {
                m_mapped.insert(ev.xmap.window);
                m_anyMapped = true;
            } else if (ev.type == UnmapNotify && ev.xunmap.event == m_root) {
                m_mapped.erase(ev.xunmap.window);
            } else if (ev.type == DestroyNotify && ev.xdestroywindow.event == m_root) {
                m_mapped.erase(ev.xdestroywindow.window);
            }
        }
        return m_anyMapped;
    }
    const std::set<Window>& mapped() const { return m_mapped; }

    // The screen under the window, so whatever its children show is included; nullptr when
    // the window is gone or too small.
    const XImage* read(Window w)
    {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(m_dpy, w, &attrs) || attrs.map_state != IsViewable)
            return nullptr;
        const int x = std::max(0, attrs.x), y = std::max(0, attrs.y);
        const int width = std::min(m_width, attrs.x + attrs.width) - x;
        const int height = std::min(m_height, attrs.y + attrs.height) - y;
        if (width < 16 || height < 9)
            return nullptr;
        if (!m_shm || !m_shm->fits(width, height))
            m_shm.emplace(m_dpy, width, height);
        if (!m_shm->image())
            return nullptr;
        const auto g0 = Clock::now();
        if (!XShmGetImage(m_dpy, m_root, m_shm->image(), x, y, AllPlanes))
            return nullptr;
        m_readMs += msSince(g0);
        ++m_reads;
        return m_shm->image();
    }
    double meanReadMs() const { return m_reads ? m_readMs / m_reads : 0; }
    void release() { m_shm.reset(); }

private:
    Display* m_dpy;
    Window m_root;
    int m_width;
    int m_height;
    std::set<Window> m_mapped;
    bool m_anyMapped = false;
    std::optional<ShmImage> m_shm;
    double m_readMs = 0;
    int m_reads = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int timeoutMs = 20000;
    double playSeconds = 10;
    double gapSeconds = 0;
    bool noWindow = false;
    std::vector<Also> also;
    const char* logPath = "/dev/null";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--no-window") == 0) {
            noWindow = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (std::strcmp(argv[i], "--timeout-ms") == 0) {
            timeoutMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--play-s") == 0) {
            playSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--gaps-s") == 0) {
            gapSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--also") == 0) {
            const std::string spec = argv[++i];
            const size_t eq = spec.find('=');
            if (eq == 0 || eq == std::string::npos || std::atoi(spec.c_str() + eq + 1) <= 0)
                return usage();
            also.push_back({spec.substr(0, eq), pid_t(std::atoi(spec.c_str() + eq + 1))});
        } else if (std::strcmp(argv[i], "--log") == 0) {
            logPath = argv[++i];
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc)
        return usage();
    char** command = argv + i + 1;

    Display* dpy = nullptr;
    std::optional<ScreenReader> screen;
    if (!noWindow) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy || !XShmQueryExtension(dpy)) {
            std::fprintf(stderr, "frameprobe: no X display with MIT-SHM\n");
            return 1;
        }
        XSetErrorHandler(ignoreXError);
        screen.emplace(dpy);
    }

    const auto t0 = Clock::now();
    const pid_t pid = startPlayer(command, logPath);
    std::optional<double> firstFrameMs;
    std::optional<double> firstIndex;
    std::optional<double> windowMs;
    std::optional<double> gapMs;
    std::optional<double> gapAfter;
    std::optional<double> framesSeen;
    const char* failure = nullptr;
    // FRAMEPROBE_TRACE=1 prints every change of the painted frame number to stderr.
    const bool trace = std::getenv("FRAMEPROBE_TRACE") != nullptr;

    Window shown = 0;
    // The frame number on screen in the shown window now, or -1.
    const auto numberNow = [&]() {
        const XImage* img = screen ? screen->read(shown) : nullptr;
        const std::optional<Strip> strip = img ? findStrip(img) : std::nullopt;
        return strip ? readNumber(img, *strip) : -1;
    };
    if (screen) {
        while (!firstFrameMs && msSince(t0) < timeoutMs && alive(pid)) {
            if (screen->update() && !windowMs)
                windowMs = msSince(t0);
            for (const Window w : screen->mapped()) {
                const XImage* img = screen->read(w);
                if (!img)
                    continue;
                if (const std::optional<Strip> strip = findStrip(img)) {
                    firstFrameMs = msSince(t0);
                    const int number = readNumber(img, *strip);
                    if (number >= 0)
                        firstIndex = number;
                    shown = w;
                    break;
                }
            }
            if (!firstFrameMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!firstFrameMs)
            failure = alive(pid) ? "no frame before the timeout" : "player exited";

        // The painted frame number over the first seconds: the longest it stood still.
        if (firstFrameMs && gapSeconds > 0) {
            int last = firstIndex ? int(*firstIndex) : -1;
            double lastChange = *firstFrameMs;
            double longest = 0;
            std::set<int> seen;
            if (last >= 0)
                seen.insert(last);
            while (msSince(t0) < gapSeconds * 1000 && alive(pid)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                const int number = numberNow();
                if (number < 0 || number == last)
                    continue;
                const double now = msSince(t0);
                if (trace)
                    std::fprintf(stderr, "frameprobe: %.1f ms frame %d\n", now, number);
                if (now - lastChange > longest) {
                    longest = now - lastChange;
                    gapAfter = last;
                }
                lastChange = now;
                last = number;
                seen.insert(number);
            }
            // A picture that stands still until the end is a gap too.
            if (msSince(t0) - lastChange > longest) {
                longest = msSince(t0) - lastChange;
                gapAfter = last;
            }
            gapMs = longest;
            framesSeen = double(seen.size());
            if (!alive(pid))
                failure = "player exited";
        }
    } else {
        while (msSince(t0) < gapSeconds * 1000 && alive(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!alive(pid))
            failure = "player exited";
    }

    // CPU and memory over the measured window, with no read-backs running.
    std::optional<double> cpuPerS;
    std::optional<double> peakRssMb;
    std::optional<double> playedS; // video seconds between the frames shown at both ends
    std::vector<std::optional<double>> alsoPerS(also.size());
    if (!failure && playSeconds > 0) {
        const int frameBefore = shown ? numberNow() : -1;
        const ProcStats before = groupStats(pid);
        for (Also& a : also)
            a.before = processCpu(a.pid);
        const auto tStart = Clock::now();
        const auto deadline = tStart + std::chrono::duration<double>(playSeconds);
        while (Clock::now() < deadline && alive(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (alive(pid)) {
            const ProcStats after = groupStats(pid);
            const double wallSeconds = msSince(tStart) / 1000;
            cpuPerS = (after.cpuSeconds - before.cpuSeconds) / wallSeconds;
            peakRssMb = after.peakRssKb / 1024;
            for (size_t k = 0; k < also.size(); ++k) {
                const double cpu = processCpu(also[k].pid);
                if (cpu >= 0 && also[k].before >= 0)
                    alsoPerS[k] = (cpu - also[k].before) / wallSeconds;
            }
            const int frameAfter = shown ? numberNow() : -1;
            if (frameBefore >= 0 && frameAfter >= 0)
                playedS = (frameAfter - frameBefore) / 30.0;
        } else {
            failure = "player exited";
        }
    } else if (!failure) {
        peakRssMb = groupStats(pid).peakRssKb / 1024;
    }
    endGroup(pid);

    std::string line = "first_frame_ms=" + figure("%.1f", firstFrameMs) +
                       " first_index=" + figure("%.0f", firstIndex) + " gap_ms=" + figure("%.1f", gapMs) +
                       " gap_after=" + figure("%.0f", gapAfter) +
                       " frames_seen=" + figure("%.0f", framesSeen) +
                       " cpu_per_s=" + figure("%.4f", cpuPerS) + " played_s=" + figure("%.2f", playedS);
    // One figure per name, the sum of its processes.
    std::vector<std::string> names;
    for (const Also& a : also)
        if (std::find(names.begin(), names.end(), a.name) == names.end())
            names.push_back(a.name);
    for (const std::string& name : names) {
        std::optional<double> sum;
        for (size_t k = 0; k < also.size(); ++k) {
            if (also[k].name != name)
                continue;
            if (!alsoPerS[k]) {
                sum.reset();
                break;
            }
            sum = sum.value_or(0) + *alsoPerS[k];
        }
        line += " " + name + "_cpu_per_s=" + figure("%.4f", sum);
    }
    line += " peak_rss_mb=" + figure("%.1f", peakRssMb) + " window_ms=" + figure("%.1f", windowMs);
    if (screen) {
        char poll[32];
        std::snprintf(poll, sizeof poll, " poll_ms=%.2f", screen->meanReadMs());
        line += poll;
        screen->release();
        screen.reset();
        XCloseDisplay(dpy);
    }
    if (failure)
        line += std::string(" (") + failure + ")";
    std::printf("%s\n", line.c_str());
    return failure ? 1 : 0;
}
