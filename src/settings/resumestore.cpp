/*
 * Holds resume points in memory, oldest first, and turns them into a tab-separated text file and
 * back. load() takes fields in the order save() writes them, so the two must change together,
 * along with FieldCount. remember() stores a file's size and modification time with its point, and
 * find() compares them with the file on disk. Changes stay in memory until save() is called.
 */
#include "settings/resumestore.h"

#include "platform/system/atomicfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The first line; a line of another kind, it is skipped on reading like any line that is not an
// entry.
constexpr char Header[] = "Kinovue resume points 1\n";
constexpr int FieldCount = 8;
// Delays beyond this are damage, not a choice.
constexpr int MaxDelayMs = 3600 * 1000;

// A tab in a name would split the field and a line break would end the line, so both are escaped.
// '%' is escaped as well, or a name holding "%41" would read back as "A". The work is done on
// UTF-8 bytes: a tab becomes %09, '%' becomes %25, and bytes from 0x80 up pass unchanged.
QByteArray escapedName(const QString& path)
{
    QByteArray out;
    const QByteArray utf8 = path.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '%') {
            constexpr char hex[] = "0123456789ABCDEF";
            out.append('%').append(hex[byte >> 4]).append(hex[byte & 0xF]);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Undoes escapedName() byte by byte and decodes the UTF-8 only at the end, since one character may
// span several bytes.
std::optional<QString> unescapedName(QByteArrayView field)
{
    if (field.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes.append(field[i]);
            continue;
        }
        int value = 0;
        const char* first = field.data() + i + 1;
        // The length is tested first, so that from_chars never reads past the field: in "ab%4" i
        // is 2, and 2 + 2 >= 4 refuses the name.
        if (i + 2 >= field.size() || std::from_chars(first, first + 2, value, 16).ptr != first + 2)
            return std::nullopt;
        bytes.append(char(value));
        i += 2;
    }
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return name;
}

template <typename T> std::optional<T> number(QByteArrayView field)
{
    T value{};
    const char* end = field.data() + field.size();
    // from_chars stops at the first character it cannot use, so ptr has to reach the end: "12x" is
    // refused, and so is a value too large for T.
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (field.isEmpty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

template <typename T> QByteArray text(T value)
{
    // Ample room: the longest shortest-form double takes 24 characters and a qint64 at most 20.
    char buffer[64];
    // The shortest text that reads back as the same value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

std::optional<FileStamp> stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Applied to points read from the store and to points handed to remember(), so both keep the same
// ranges. The finite test matters for reading, as from_chars accepts "inf" and "nan" for a double.
bool isSane(const ResumePoint& p)
{
    return std::isfinite(p.position) && p.position >= 0 && p.audioTrack >= -1 && p.subtitleTrack >= -2 &&
           std::abs(p.audioDelayMs) <= MaxDelayMs && std::abs(p.subtitleDelayMs) <= MaxDelayMs;
}

} // namespace

ResumeStore::ResumeStore(QString storePath) : m_path(std::move(storePath)) {}

void ResumeStore::load()
{
    m_entries.clear();
    QFile file(m_path);
    if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(MaxStoreBytes);

    std::vector<Entry> read;
    qsizetype start = 0;
    // Only lines ended by their break: the last one of a cut file is not whole.
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; start = end + 1, end = bytes.indexOf('\n', start)) {
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        QList<QByteArrayView> fields;
        for (qsizetype from = 0;;) {
            const qsizetype tab = line.indexOf('\t', from);
            fields.append(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            // A ninth field is enough to refuse the line, so the rest of it is not split.
            if (tab < 0 || fields.size() > FieldCount)
                break;
            from = tab + 1;
        }
        if (fields.size() != FieldCount)
            continue;
        const std::optional<QString> path = unescapedName(fields[0]);
        const auto size = number<qint64>(fields[1]);
        const auto modified = number<qint64>(fields[2]);
        const auto position = number<double>(fields[3]);
        const auto audio = number<int>(fields[4]);
        const auto subtitle = number<int>(fields[5]);
        const auto audioDelay = number<int>(fields[6]);
        const auto subtitleDelay = number<int>(fields[7]);
        if (!path || !size || *size < 0 || !modified || !position || !audio || !subtitle || !audioDelay ||
            !subtitleDelay)
            continue;
        Entry entry{*path, *size, *modified, {*position, *audio, *subtitle, *audioDelay, *subtitleDelay}};
        if (isSane(entry.point))
            read.push_back(std::move(entry));
    }

    // A name written twice keeps its later line; the newest MaxFiles stay.
    QSet<QString> seen;
    // Walks from the newest line back, so the first sight of a name is its latest. Lines A, B, A
    // give A (the later one), then B, and the reversal below restores oldest first: B, A.
    for (auto it = read.rbegin(); it != read.rend() && int(m_entries.size()) < MaxFiles; ++it) {
        if (seen.contains(it->path))
            continue;
        // Noted before the move below, which takes the path out of the entry.
        seen.insert(it->path);
        m_entries.push_back(std::move(*it));
    }
    std::reverse(m_entries.begin(), m_entries.end());
}

sys::FileResult<void> ResumeStore::save() const
{
    QByteArray bytes(Header);
    for (const Entry& e : m_entries) {
        bytes += escapedName(e.path) + '\t' + text(e.size) + '\t' + text(e.modifiedMs) + '\t' +
                 text(e.point.position) + '\t' + text(e.point.audioTrack) + '\t' +
                 text(e.point.subtitleTrack) + '\t' + text(e.point.audioDelayMs) + '\t' +
                 text(e.point.subtitleDelayMs) + '\n';
    }
    return sys::saveAtomically(m_path, bytes);
}

std::optional<ResumePoint> ResumeStore::find(const QString& mediaPath) const
{
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == mediaPath; });
    if (it == m_entries.end())
        return std::nullopt;
    // A file that is not there now (a drive not mounted) may come back as it was.
    const std::optional<FileStamp> stamp = stampOf(mediaPath);
    if (!stamp)
        return std::nullopt;
    if (stamp->size != it->size || stamp->modifiedMs != it->modifiedMs) {
        // The iterator is invalid after this, so nothing may be read through it. The line stays in
        // the store file until the next save().
        m_entries.erase(it);
        return std::nullopt;
    }
    return it->point;
}

void ResumeStore::remember(const QString& mediaPath, const ResumePoint& point)
{
    const std::optional<FileStamp> stamp = stampOf(mediaPath);
    if (!stamp || !isSane(point))
        return;
    // Removing the old entry first lets the new one go to the end as the newest. It also keeps one
    // entry a path, which find() relies on because it stops at the first match.
    forget(mediaPath);
    m_entries.push_back(Entry{mediaPath, stamp->size, stamp->modifiedMs, point});
    if (int(m_entries.size()) > MaxFiles)
        m_entries.erase(m_entries.begin(), m_entries.end() - MaxFiles);
}

void ResumeStore::forget(const QString& mediaPath)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.path == mediaPath; });
}
