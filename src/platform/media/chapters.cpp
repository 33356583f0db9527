#include "platform/media/chapters_p.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace media {

QString chapterTitle(const QString& text)
{
    QString title = text;
    for (QChar& c : title)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    title = title.trimmed();
    if (title.size() > MaxChapterTitleChars) {
        qsizetype cut = MaxChapterTitleChars;
        if (title.at(cut - 1).isHighSurrogate())
            --cut;
        title.truncate(cut);
    }
    return title;
}

std::vector<Chapter> tidyChapters(std::vector<Chapter> chapters, double duration)
{
    const bool durationKnown = std::isfinite(duration) && duration > 0;
    std::erase_if(chapters, [&](const Chapter& c) {
        return !std::isfinite(c.start) || c.start < 0 || (durationKnown && c.start >= duration);
    });
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    // Two marks a microsecond apart are the same place; the file's first one names it.
    chapters.erase(std::unique(chapters.begin(), chapters.end(),
                               [](const Chapter& a, const Chapter& b) { return b.start - a.start < 1e-6; }),
                   chapters.end());
    if (chapters.size() > size_t(MaxChapters))
        chapters.resize(size_t(MaxChapters));
    for (size_t i = 0; i + 1 < chapters.size(); ++i)
        chapters[i].end = chapters[i + 1].start;
    if (!chapters.empty()) {
        Chapter& last = chapters.back();
        if (durationKnown)
            last.end = duration;
        else if (!(std::isfinite(last.end) && last.end > last.start))
            last.end = last.start;
    }
    return chapters;
}

namespace {

// The most of the file the reader takes in all, and of one table.
constexpr qint64 MaxBytesRead = 8 * 1024 * 1024;
constexpr qint64 MaxTableBytes = 1024 * 1024;
// Boxes looked at within one box (a file of fragments has many at the top).
constexpr int MaxBoxesPerLevel = 4096;
constexpr int MaxChapterTrackRefs = 16;
// A chapter's text sample: its length, then the text.
constexpr qint64 MaxTitleBytes = 4 * MaxChapterTitleChars;

constexpr quint32 fourcc(std::string_view s)
{
    return quint32(quint8(s[0])) << 24 | quint32(quint8(s[1])) << 16 | quint32(quint8(s[2])) << 8 |
           quint32(quint8(s[3]));
}

// Big-endian fields of bytes read from the file; a read past the end fails, and so does every
// read after it.
class Cursor
{
public:
    explicit Cursor(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    bool ok() const { return m_ok; }
    qint64 left() const { return m_ok ? m_bytes.size() - m_at : 0; }
    bool skip(qint64 n)
    {
        if (!m_ok || n < 0 || n > left())
            return m_ok = false;
        m_at += n;
        return true;
    }
    quint64 uint(int bytes)
    {
        quint64 value = 0;
        if (!m_ok || bytes > left()) {
            m_ok = false;
            return 0;
        }
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | quint8(m_bytes.at(m_at++));
        return value;
    }
    QByteArray bytes(qint64 n)
    {
        if (!m_ok || n < 0 || n > left()) {
            m_ok = false;
            return {};
        }
        const QByteArray part = m_bytes.mid(m_at, n);
        m_at += n;
        return part;
    }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
    bool m_ok = true;
};

// A box: its type and where its body lies in the file.
struct Box
{
    quint32 type = 0;
    qint64 body = 0;
    qint64 end = 0;
    qint64 size() const { return end - body; }
};

// The file as boxes. Every box found lies within the one around it and within the file.
class BoxFile
{
public:
    explicit BoxFile(QIODevice& device) : m_device(device), m_size(device.size()) {}

    Box whole() const { return {0, 0, m_size}; }

    // Up to `max` bytes at `at`; fewer when the file ends first or the reader's budget is spent.
    QByteArray read(qint64 at, qint64 max)
    {
        max = std::min({max, m_size - at, m_budget});
        if (at < 0 || max <= 0 || !m_device.seek(at))
            return {};
        QByteArray bytes = m_device.read(max);
        m_budget -= bytes.size();
        return bytes;
    }

    // The boxes inside `parent`'s body from `skip` bytes into it, in file order; the listing
    // stops at the first box that does not fit.
    std::vector<Box> children(const Box& parent, qint64 skip = 0)
    {
        std::vector<Box> boxes;
        qint64 at = parent.body + skip;
        while (parent.end - at >= 8 && boxes.size() < size_t(MaxBoxesPerLevel)) {
            Cursor header(read(at, 16));
            quint64 size = header.uint(4);
            const auto type = quint32(header.uint(4));
            qint64 headerSize = 8;
            if (size == 1) {
                size = header.uint(8);
                headerSize = 16;
            } else if (size == 0) {
                size = quint64(parent.end - at); // to the end of the box around it
            }
            if (!header.ok() || size < quint64(headerSize) || size > quint64(parent.end - at))
                break;
            boxes.push_back({type, at + headerSize, at + qint64(size)});
            at += qint64(size);
        }
        return boxes;
    }

    std::optional<Box> child(const Box& parent, quint32 type, qint64 skip = 0)
    {
        for (const Box& box : children(parent, skip))
            if (box.type == type)
                return box;
        return std::nullopt;
    }

    // The first box down the path of types, each inside the one before.
    std::optional<Box> find(Box box, std::initializer_list<quint32> path)
    {
        for (const quint32 type : path) {
            const std::optional<Box> next = child(box, type);
            if (!next)
                return std::nullopt;
            box = *next;
        }
        return box;
    }

    Cursor body(const Box& box, qint64 max = MaxTableBytes)
    {
        return Cursor(read(box.body, std::min(box.size(), max)));
    }

private:
    QIODevice& m_device;
    const qint64 m_size;
    qint64 m_budget = MaxBytesRead;
};

// Skips a full box's version and flags; the version.
int fullBoxVersion(Cursor& c)
{
    const auto version = int(c.uint(1));
    c.skip(3);
    return version;
}

// The track's id (tkhd), 0 when it has none.
quint32 trackId(BoxFile& file, const Box& trak)
{
    const std::optional<Box> tkhd = file.child(trak, fourcc("tkhd"));
    if (!tkhd)
        return 0;
    Cursor c = file.body(*tkhd, 32);
    c.skip(fullBoxVersion(c) == 1 ? 16 : 8); // creation and modification times
    const auto id = quint32(c.uint(4));
    return c.ok() ? id : 0;
}

// The text of a chapter's sample: a 16-bit length, then UTF-8, or UTF-16 after its mark.
QString sampleText(const QByteArray& sample)
{
    Cursor c(sample);
    const auto length = qint64(c.uint(2));
    const QByteArray text = c.bytes(std::min(length, c.left()));
    if (text.startsWith("\xfe\xff") || text.startsWith("\xff\xfe")) {
        const bool big = text.at(0) == '\xfe';
        QString decoded;
        for (qsizetype i = 2; i + 1 < text.size(); i += 2) {
            const auto hi = quint8(text.at(big ? i : i + 1)), lo = quint8(text.at(big ? i + 1 : i));
            decoded.append(QChar(char16_t(hi << 8 | lo)));
        }
        return decoded;
    }
    return QString::fromUtf8(text);
}

// The chapters of the QuickTime chapter track `trak`: a text sample for each, starting at the
// sample's time.
std::vector<Chapter> chapterTrack(BoxFile& file, const Box& trak)
{
    const std::optional<Box> mdia = file.child(trak, fourcc("mdia"));
    if (!mdia)
        return {};
    // Only text: a chapter reference may also name a track of chapter pictures.
    const std::optional<Box> hdlr = file.child(*mdia, fourcc("hdlr"));
    const std::optional<Box> mdhd = file.child(*mdia, fourcc("mdhd"));
    if (!hdlr || !mdhd)
        return {};
    Cursor handler = file.body(*hdlr, 12);
    handler.skip(8); // version, flags, pre-defined
    const auto handlerType = quint32(handler.uint(4));
    if (!handler.ok() || (handlerType != fourcc("text") && handlerType != fourcc("sbtl")))
        return {};
    Cursor header = file.body(*mdhd, 32);
    header.skip(fullBoxVersion(header) == 1 ? 16 : 8);
    const quint64 timescale = header.uint(4);
    if (!header.ok() || timescale == 0)
        return {};

    const std::optional<Box> stbl = file.find(*mdia, {fourcc("minf"), fourcc("stbl")});
    if (!stbl)
        return {};
    std::optional<Box> stts, stsc, stsz, stco;
    bool longOffsets = false;
    for (const Box& box : file.children(*stbl)) {
        if (box.type == fourcc("stts"))
            stts = box;
        else if (box.type == fourcc("stsc"))
            stsc = box;
        else if (box.type == fourcc("stsz"))
            stsz = box;
        else if (box.type == fourcc("stco") || box.type == fourcc("co64")) {
            stco = box;
            longOffsets = box.type == fourcc("co64");
        }
    }
    if (!stts || !stsc || !stsz || !stco)
        return {};

    // The samples' sizes bound how many there are.
    Cursor sizes = file.body(*stsz);
    fullBoxVersion(sizes);
    const quint64 commonSize = sizes.uint(4);
    const quint64 sampleCount = std::min<quint64>(sizes.uint(4), MaxChapters);
    if (!sizes.ok())
        return {};
    std::vector<Chapter> chapters;
    std::vector<qint64> sampleSizes;
    for (quint64 i = 0; i < sampleCount; ++i) {
        const quint64 size = commonSize ? commonSize : sizes.uint(4);
        if (!sizes.ok())
            break;
        sampleSizes.push_back(qint64(std::min<quint64>(size, quint64(1) << 32)));
    }

    // Times: runs of samples of one duration.
    Cursor times = file.body(*stts);
    fullBoxVersion(times);
    quint64 runs = times.uint(4);
    quint64 time = 0;
    while (runs-- > 0 && chapters.size() < sampleSizes.size()) {
        const quint64 count = times.uint(4);
        const quint64 delta = times.uint(4);
        if (!times.ok())
            break;
        for (quint64 i = 0; i < count && chapters.size() < sampleSizes.size(); ++i) {
            chapters.push_back({double(time) / double(timescale), -1.0, {}});
            time += delta;
        }
    }

    // Where each sample lies: chunks at the offsets, so many samples in each as the runs of
    // stsc say, one after the other.
    Cursor offsets = file.body(*stco);
    fullBoxVersion(offsets);
    const quint64 chunkCount = offsets.uint(4);
    Cursor runsOfChunks = file.body(*stsc);
    fullBoxVersion(runsOfChunks);
    quint64 chunkRuns = runsOfChunks.uint(4);
    quint64 nextRunChunk = chunkRuns > 0 ? runsOfChunks.uint(4) : 0;
    quint64 samplesPerChunk = 0;
    size_t sample = 0;
    for (quint64 chunk = 1; chunk <= chunkCount && sample < chapters.size(); ++chunk) {
        while (chunkRuns > 0 && nextRunChunk == chunk && runsOfChunks.ok()) {
            samplesPerChunk = runsOfChunks.uint(4);
            runsOfChunks.skip(4); // sample description
            --chunkRuns;
            nextRunChunk = chunkRuns > 0 ? runsOfChunks.uint(4) : 0;
        }
        auto at = qint64(offsets.uint(longOffsets ? 8 : 4));
        if (!offsets.ok() || at < 0)
            break;
        for (quint64 i = 0; i < samplesPerChunk && sample < chapters.size(); ++i, ++sample) {
            const qint64 size = sampleSizes[sample];
            chapters[sample].title =
                chapterTitle(sampleText(file.read(at, std::min(size, 2 + MaxTitleBytes))));
            at += size;
        }
    }
    chapters.resize(sample); // a sample whose place the file does not tell is no chapter
    return chapters;
}

// Nero's chapter list: a count, then each chapter's start in 100 ns and its UTF-8 title.
std::vector<Chapter> chplChapters(BoxFile& file, const Box& chpl)
{
    Cursor c = file.body(chpl);
    if (fullBoxVersion(c) >= 1)
        c.skip(4);
    const auto count = int(c.uint(1));
    std::vector<Chapter> chapters;
    for (int i = 0; i < count; ++i) {
        const quint64 start = c.uint(8);
        const QByteArray title = c.bytes(qint64(c.uint(1)));
        if (!c.ok())
            break;
        chapters.push_back({double(start) / 1e7, -1.0, chapterTitle(QString::fromUtf8(title))});
    }
    return chapters;
}

bool isTopLevelBox(quint32 type)
{
    for (const char* known : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot", "uuid", "styp"})
        if (type == fourcc(known))
            return true;
    return false;
}

} // namespace

std::vector<Chapter> readMp4Chapters(QIODevice& device)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return {};
    BoxFile file(device);
    const std::vector<Box> top = file.children(file.whole());
    if (top.empty() || !isTopLevelBox(top.front().type))
        return {};
    const auto moov =
        std::find_if(top.begin(), top.end(), [](const Box& b) { return b.type == fourcc("moov"); });
    if (moov == top.end())
        return {};

    if (const std::optional<Box> chpl = file.find(*moov, {fourcc("udta"), fourcc("chpl")}))
        if (std::vector<Chapter> chapters = chplChapters(file, *chpl); !chapters.empty())
            return chapters;

    std::vector<std::pair<Box, quint32>> traks; // with their ids
    std::vector<quint32> chapterTracks;
    for (const Box& box : file.children(*moov)) {
        if (box.type != fourcc("trak"))
            continue;
        traks.emplace_back(box, trackId(file, box));
        const std::optional<Box> chap = file.find(box, {fourcc("tref"), fourcc("chap")});
        if (!chap)
            continue;
        Cursor ids = file.body(*chap, 4 * MaxChapterTrackRefs);
        while (ids.left() >= 4 && chapterTracks.size() < size_t(MaxChapterTrackRefs))
            chapterTracks.push_back(quint32(ids.uint(4)));
    }
    for (const quint32 id : chapterTracks) {
        if (id == 0)
            continue;
        for (const auto& [trak, trakId] : traks)
            if (trakId == id)
                if (std::vector<Chapter> chapters = chapterTrack(file, trak); !chapters.empty())
                    return chapters;
    }
    return {};
}

std::vector<Chapter> readFileChapters(const QString& path)
{
    QString local = path;
    if (path.contains(QLatin1String("://"))) {
        const QUrl url(path);
        if (!url.isLocalFile())
            return {};
        local = url.toLocalFile();
    }
    // Only a regular file: opening a pipe waits for a writer.
    QFile file(local);
    if (!QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return readMp4Chapters(file);
}

} // namespace media
