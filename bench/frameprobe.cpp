// frameprobe: starts a player, times its first video frame on the X screen and reads which
// frame it is, watches the painted picture for gaps over the first seconds, then measures its
// CPU use (and that of given helper processes) and peak memory over a stretch of playback.
//
//   frameprobe [--timeout-ms N] [--gaps-s G] [--play-s S] [--also NAME=PID]... [--no-window]
//              [--frame0] [--paint-s P [--skip-s K] [--fps F] [--poll-ms M] [--monitor SOURCE]]
//              [--nice N] [--log FILE] -- command [args...]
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
//   frame0_ms       with --frame0, when the first frame is frame 0: how long it stayed on screen
//                   before the next one replaced it (next_index), read about every ms
//   paint_fps       with --paint-s: distinct frame numbers painted per second over P seconds
//                   from K (1) seconds after the first frame, the barcode read every M (3) ms;
//                   paint_frames their count, paint_span the last minus the first number,
//                   paint_reads_per_s how often it was read
//   breaks, av_ms   with --monitor as well (the sink's monitor, e.g. spk.monitor): stretches of
//                   silence inside the clip's tone over those seconds (break_ms their total),
//                   and sound minus picture at each whole second (median, av_spread_ms half the
//                   range, av_n how many seconds); sound=no when nothing was heard
// --nice N runs the probe (and its recorder) at that niceness, the player at 0, so that the
// probe keeps its pace beside a load.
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
// Painted frames: once a full read-back has found the strip, only its three rows are read
// (StripWatch), which costs little whatever the picture's size. A/V: bench/make_media.sh's tone
// beeps at each whole second k, with frame F*k; the beep's start in the monitor's recording
// (MonitorRecorder places its samples on the probe's clock) minus the time the frame was first
// read on screen. Both are good to a few ms: the reads come every M ms, the recording's clock is
// its most promptly read chunk (the null sink's blocks make the rest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/ipc.h>
#include <sys/resource.h>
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
    setpriority(PRIO_PROCESS, 0, 0); // the probe may run at another priority (--nice)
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
        const std::optional<XRectangle> area = onScreen(w);
        if (!area || area->width < 16 || area->height < 9)
            return nullptr;
        return grab(m_shm, area->x, area->y, area->width, area->height);
    }
    // `rows` rows of the same read-back from row `top` on (the full width): what the frame
    // number is read from once the strip has been found, at a fraction of the cost.
    const XImage* readRows(Window w, int top, int rows)
    {
        const std::optional<XRectangle> area = onScreen(w);
        if (!area || top < 0 || top + rows > area->height || area->width < 16)
            return nullptr;
        return grab(m_band, area->x, area->y + top, area->width, rows);
    }
    double meanReadMs() const { return m_reads ? m_readMs / m_reads : 0; }
    void release()
    {
        m_shm.reset();
        m_band.reset();
    }

private:
    // The part of the screen the window covers.
    std::optional<XRectangle> onScreen(Window w) const
    {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(m_dpy, w, &attrs) || attrs.map_state != IsViewable)
            return std::nullopt;
        const int x = std::max(0, attrs.x), y = std::max(0, attrs.y);
        const int width = std::min(m_width, attrs.x + attrs.width) - x;
        const int height = std::min(m_height, attrs.y + attrs.height) - y;
        if (width <= 0 || height <= 0)
            return std::nullopt;
        return XRectangle{short(x), short(y), (unsigned short)(width), (unsigned short)(height)};
    }
    const XImage* grab(std::optional<ShmImage>& shm, int x, int y, int width, int height)
    {
        if (!shm || !shm->fits(width, height))
            shm.emplace(m_dpy, width, height);
        if (!shm->image())
            return nullptr;
        const auto g0 = Clock::now();
        if (!XShmGetImage(m_dpy, m_root, shm->image(), x, y, AllPlanes))
            return nullptr;
        m_readMs += msSince(g0);
        ++m_reads;
        return shm->image();
    }

    Display* m_dpy;
    Window m_root;
    int m_width;
    int m_height;
    std::set<Window> m_mapped;
    bool m_anyMapped = false;
    std::optional<ShmImage> m_shm;
    std::optional<ShmImage> m_band;
    double m_readMs = 0;
    int m_reads = 0;
};

// The frame number on screen, read from the strip's rows alone once a full read-back of the
// window has found the strip: three rows instead of the whole window, so that reading every few
// ms costs the X server and the probe little, whatever the size of the picture scaled into it.
// The strip is looked for again after a run of unreadable rows (the picture moved).
class StripWatch
{
public:
    StripWatch(ScreenReader& screen, Window window) : m_screen(screen), m_window(window) {}

    int number()
    {
        if (!m_strip) {
            const XImage* img = m_screen.read(m_window);
            m_strip = img ? findStrip(img) : std::nullopt;
            if (!m_strip)
                return -1;
            if (m_strip->y < 2)
                m_strip->y = 2;
        }
        const XImage* band = m_screen.readRows(m_window, m_strip->y - 2, 3);
        Strip inBand = *m_strip;
        inBand.y = 2;
        const int n = band ? readNumber(band, inBand) : -1;
        if (n >= 0)
            m_misses = 0;
        else if (++m_misses >= 20)
            m_strip.reset(), m_misses = 0;
        return n;
    }

private:
    ScreenReader& m_screen;
    Window m_window;
    std::optional<Strip> m_strip;
    int m_misses = 0;
};

// Records a sound source (the sink's monitor) with parec while the player plays: the samples
// (the louder channel of each frame) and when each chunk of them came out of the pipe, to
// place the samples on the probe's clock. The sink plays by the system clock at its exact rate,
// so sample i was played at base + i / rate, with base the earliest of (a chunk's arrival -
// its first sample / rate) over all chunks: the chunk read most promptly after the sink made it.
class MonitorRecorder
{
public:
    static constexpr int Rate = 48000;

    MonitorRecorder(const std::string& device, Clock::time_point t0) : m_t0(t0)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            const std::string dev = "--device=" + device;
            execlp("parec", "parec", dev.c_str(), "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                   "--latency-msec=5", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_fd = fds[0];
        m_thread = std::thread([this] { readAll(); });
    }
    ~MonitorRecorder() { stop(); }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool started() const { return m_pid > 0; }
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // After stop(): the samples and the probe-clock time (ms since t0) of sample 0.
    const std::vector<int>& samples() const { return m_samples; }
    std::optional<double> baseMs() const { return m_base; }

private:
    void readAll()
    {
        std::vector<unsigned char> buf(1 << 14);
        std::vector<unsigned char> partial;
        for (;;) {
            const ssize_t n = read(m_fd, buf.data(), buf.size());
            if (n <= 0)
                break;
            const double arrived = msSince(m_t0);
            partial.insert(partial.end(), buf.begin(), buf.begin() + n);
            const size_t frames = partial.size() / 4;
            const double base = arrived - 1000.0 * double(m_samples.size()) / Rate;
            if (!m_base || base < *m_base)
                m_base = base;
            for (size_t i = 0; i < frames; ++i) {
                const auto* p = partial.data() + 4 * i;
                const int l = int16_t(p[0] | p[1] << 8), r = int16_t(p[2] | p[3] << 8);
                m_samples.push_back(std::max(std::abs(l), std::abs(r)));
            }
            partial.erase(partial.begin(), partial.begin() + std::ptrdiff_t(4 * frames));
        }
    }

    Clock::time_point m_t0;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::vector<int> m_samples;
    std::optional<double> m_base;
};

// What the recorded sound shows between two times of the probe's clock (ms).
struct SoundFigures
{
    bool heard = false;
    int breaks = 0;            // stretches of 2 ms or more below a quarter of the tone's level
    double breakMs = 0;        // their total length
    std::vector<double> beeps; // probe-clock times (ms) where a beep starts
};

// Peaks of 1 ms windows; the tone's level is their median (the beeps are 6 % of the time).
// A beep starts where a window's peak rises above 2.5 times the level after at least 300 ms
// without one.
SoundFigures analyseSound(const MonitorRecorder& rec, double fromMs, double toMs)
{
    SoundFigures figures;
    const std::vector<int>& samples = rec.samples();
    if (!rec.baseMs())
        return figures;
    constexpr int Window = MonitorRecorder::Rate / 1000;
    const auto indexAt = [&](double ms) {
        return size_t(
            std::clamp((ms - *rec.baseMs()) * MonitorRecorder::Rate / 1000.0, 0.0, double(samples.size())));
    };
    const size_t from = indexAt(fromMs), to = indexAt(toMs);
    std::vector<int> peaks;
    for (size_t i = from; i + Window <= to; i += Window)
        peaks.push_back(*std::max_element(samples.begin() + std::ptrdiff_t(i),
                                          samples.begin() + std::ptrdiff_t(i + Window)));
    if (peaks.size() < 100)
        return figures;
    std::vector<int> sorted = peaks;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const int level = sorted[sorted.size() / 2];
    if (level < 100)
        return figures; // silence: nothing played
    figures.heard = true;
    int quiet = 0;
    size_t lastBeep = 0;
    bool anyBeep = false;
    bool prevLoud = false;
    for (size_t w = 0; w < peaks.size(); ++w) {
        if (peaks[w] * 4 < level) {
            ++quiet;
        } else {
            if (quiet >= 2) {
                ++figures.breaks;
                figures.breakMs += quiet;
            }
            quiet = 0;
        }
        // A range that starts inside a beep does not count that one.
        const bool loud = peaks[w] * 2 > level * 5;
        if (loud) {
            if (w > 0 && !prevLoud && (!anyBeep || w - lastBeep > 300))
                figures.beeps.push_back(*rec.baseMs() +
                                        1000.0 * double(from + w * Window) / MonitorRecorder::Rate);
            anyBeep = true;
            lastBeep = w;
        }
        prevLoud = loud;
    }
    return figures;
}

// The painted frames over a stretch of playback and, with a recording, the sound over it.
struct PaintFigures
{
    double startMs = 0, endMs = 0;
    std::map<int, double> firstSeen; // frame number -> when it was first read (probe clock, ms)
    int reads = 0;
    std::optional<SoundFigures> sound;
    std::vector<double> offsets; // sound minus picture, ms, one per whole second

    // Distinct frame numbers per second of the stretch.
    std::optional<double> fps() const
    {
        if (endMs <= startMs || firstSeen.empty())
            return std::nullopt;
        return 1000.0 * double(firstSeen.size()) / (endMs - startMs);
    }

    // Each whole second's frame (FPS * k) on screen beside the nearest beep. A frame that was
    // not painted is stood in for by the first later one painted within a quarter second, less
    // the frames between. The first number of the stretch was on screen before it began: left out.
    void addSound(const SoundFigures& heard, double fps)
    {
        sound = heard;
        if (firstSeen.size() < 2 || heard.beeps.empty())
            return;
        const int per = int(std::lround(fps));
        const int first = firstSeen.begin()->first + 1, last = firstSeen.rbegin()->first;
        for (int m = (first + per - 1) / per * per; m <= last; m += per) {
            const auto it = firstSeen.lower_bound(m);
            if (it == firstSeen.end() || it->first - m > per / 4)
                continue;
            const double shownMs = it->second - (it->first - m) * 1000.0 / fps;
            const auto nearest =
                std::min_element(heard.beeps.begin(), heard.beeps.end(), [&](double a, double b) {
                    return std::abs(a - shownMs) < std::abs(b - shownMs);
                });
            if (std::abs(*nearest - shownMs) < 500)
                offsets.push_back(*nearest - shownMs);
        }
    }

    std::string describe() const
    {
        const double seconds = (endMs - startMs) / 1000;
        std::optional<double> offset, spread, breaks, breakMs;
        if (!offsets.empty()) {
            std::vector<double> sorted = offsets;
            std::sort(sorted.begin(), sorted.end());
            offset = sorted[sorted.size() / 2];
            spread = (sorted.back() - sorted.front()) / 2;
        }
        if (sound && sound->heard) {
            breaks = sound->breaks;
            breakMs = sound->breakMs;
        }
        std::string text =
            " paint_fps=" + figure("%.1f", fps()) +
            " paint_frames=" + figure("%.0f", double(firstSeen.size())) + " paint_reads_per_s=" +
            figure("%.0f", seconds > 0 ? std::optional(reads / seconds) : std::nullopt) + " paint_span=" +
            figure("%.0f", firstSeen.empty()
                               ? std::nullopt
                               : std::optional(double(firstSeen.rbegin()->first - firstSeen.begin()->first)));
        if (sound)
            text += std::string(" sound=") + (sound->heard ? "yes" : "no") +
                    " breaks=" + figure("%.0f", breaks) + " break_ms=" + figure("%.0f", breakMs) +
                    " av_ms=" + figure("%.1f", offset) + " av_spread_ms=" + figure("%.1f", spread) +
                    " av_n=" + figure("%.0f", double(offsets.size()));
        return text;
    }
};

// Reads the frame number in the strip every `pollMs` for `seconds`.
PaintFigures watchPaint(ScreenReader& screen, Window shown, double seconds, double pollMs, pid_t pid,
                        Clock::time_point t0)
{
    PaintFigures figures;
    StripWatch watch(screen, shown);
    figures.startMs = msSince(t0);
    const double end = figures.startMs + seconds * 1000;
    const auto poll = std::chrono::microseconds(std::lround(pollMs * 1000));
    while (msSince(t0) < end && alive(pid)) {
        const int n = watch.number();
        ++figures.reads;
        if (n >= 0)
            figures.firstSeen.emplace(n, msSince(t0));
        std::this_thread::sleep_for(poll);
    }
    figures.endMs = msSince(t0);
    if (std::getenv("FRAMEPROBE_TRACE") && !figures.firstSeen.empty())
        for (const auto& [n, ms] : figures.firstSeen)
            std::fprintf(stderr, "frameprobe: %.1f ms frame %d\n", ms, n);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    int timeoutMs = 20000;
    double playSeconds = 10;
    double gapSeconds = 0;
    bool noWindow = false;
    bool watchFrame0 = false;
    double paintSeconds = 0;
    double skipSeconds = 1;
    double fps = 30;
    double pollMs = 3;
    int niceness = 0;
    std::string monitor;
    std::vector<Also> also;
    const char* logPath = "/dev/null";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--no-window") == 0) {
            noWindow = true;
            continue;
        }
        if (std::strcmp(argv[i], "--frame0") == 0) {
            watchFrame0 = true;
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
        } else if (std::strcmp(argv[i], "--paint-s") == 0) {
            paintSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--skip-s") == 0) {
            skipSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--fps") == 0) {
            fps = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--poll-ms") == 0) {
            pollMs = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--monitor") == 0) {
            monitor = argv[++i];
        } else if (std::strcmp(argv[i], "--nice") == 0) {
            niceness = std::atoi(argv[++i]);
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

    if (niceness != 0 && setpriority(PRIO_PROCESS, 0, niceness) != 0)
        std::fprintf(stderr, "frameprobe: cannot set niceness %d: %s\n", niceness, std::strerror(errno));
    const auto t0 = Clock::now();
    std::optional<MonitorRecorder> recorder;
    if (!monitor.empty())
        recorder.emplace(monitor, t0);
    const pid_t pid = startPlayer(command, logPath);
    std::optional<double> firstFrameMs;
    std::optional<double> firstIndex;
    std::optional<double> windowMs;
    std::optional<double> gapMs;
    std::optional<double> gapAfter;
    std::optional<double> framesSeen;
    std::optional<double> frame0Ms;
    std::optional<double> nextIndex;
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

        // How long frame 0 stays before the next frame replaces it.
        if (watchFrame0 && firstIndex && *firstIndex == 0) {
            StripWatch watch(*screen, shown);
            while (msSince(t0) - *firstFrameMs < 2000 && alive(pid)) {
                if (const int n = watch.number(); n > 0) {
                    frame0Ms = msSince(t0) - *firstFrameMs;
                    nextIndex = n;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }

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

    // The painted frames and the sound over a stretch of playback.
    PaintFigures paint;
    if (!failure && paintSeconds > 0 && shown) {
        const double from = *firstFrameMs + skipSeconds * 1000;
        while (msSince(t0) < from && alive(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        paint = watchPaint(*screen, shown, paintSeconds, pollMs, pid, t0);
        if (!alive(pid))
            failure = "player exited";
        if (recorder) {
            // What the sink played until the end of the stretch reaches the pipe a little later.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            recorder->stop();
            const SoundFigures sound = analyseSound(*recorder, paint.startMs, paint.endMs);
            paint.addSound(sound, fps);
        }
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
    if (watchFrame0)
        line += " frame0_ms=" + figure("%.1f", frame0Ms) + " next_index=" + figure("%.0f", nextIndex);
    if (paintSeconds > 0)
        line += paint.describe();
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
