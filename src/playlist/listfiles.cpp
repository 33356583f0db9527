/*
 * Reads another program's playlist file into the paths and URLs it leads to. readListFile bounds
 * the bytes, parseListText decodes them and picks out the entries by format, and resolveListEntry
 * turns each into a path or URL or drops it. The decoder passes a lossy flag along, so that the
 * parsers can tell a damaged line from one that really holds U+FFFD. Parsing works on the bytes
 * alone; the disk is touched only when reading the file and resolving its entries.
 */
#include "playlist/listfiles.h"

#include "platform/system/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <map>

namespace {

struct DecodedText
{
    QString text;
    // The bytes were not all valid in the encoding they were read in: a U+FFFD stands for bytes
    // that name nothing.
    bool lossy = false;
};

// Tries a byte order mark first, then strict UTF-8, then the locale's encoding. The order matters:
// older encodings accept many byte sequences, so trying them first would garble valid UTF-8
// without an error.
DecodedText decodeListBytes(QByteArrayView bytes, ListFormat format)
{
    const sys::MarkInfo mark = sys::detectMark(bytes);
    const QByteArrayView body = bytes.sliced(mark.size);
    // These encodings are not checked for errors here, so the text counts as lossy and a line with
    // U+FFFD in it is dropped.
    if (sys::codeUnitSize(mark.encoding) == 2)
        return {sys::decodeText(body, mark.encoding), true};
    // Stateless, because all the bytes are here: a sequence cut off at the end is an error, not
    // the start of a next call's input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return {std::move(text), false};
    // Only a plain M3U or PLS without a mark may be in the locale's older encoding.
    if (format == ListFormat::M3u8 || mark.encoding == sys::TextEncoding::Utf8)
        return {std::move(text), true};
    return {sys::decodeText(body, sys::TextEncoding::Ansi), true};
}

bool isReadableLine(QStringView line, bool lossy)
{
    // Counted in UTF-16 units after trimming; a line of exactly the maximum still passes.
    if (line.size() > MaxListLineLength)
        return false;
    for (const QChar c : line) {
        // No name holds a control character; a line with one is a binary file's, not a name.
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            return false;
        if (lossy && c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

// Calls `take` with each line (without its break) until it returns false. Lines end at CR LF,
// LF or CR.
template <typename F> void forEachLine(QStringView text, F take)
{
    qsizetype start = 0;
    // With <=, the empty line after a final break is passed on too, and an empty text gives one
    // empty line. Both parsers skip those.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (!take(text.sliced(start, end - start)))
            return;
        // Steps over the LF of a CR LF pair, so that it does not end a second, empty line. In
        // "a\r\nb" the end moves from 1 to 2 and the next line starts at 3.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

bool isStreamDirective(QStringView line)
{
    return line.startsWith(u"#EXT-X-TARGETDURATION", Qt::CaseInsensitive) ||
           line.startsWith(u"#EXT-X-STREAM-INF", Qt::CaseInsensitive);
}

ListText parseM3u(const DecodedText& decoded)
{
    ListText list;
    forEachLine(decoded.text, [&](QStringView raw) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || !isReadableLine(line, decoded.lossy))
            return true;
        if (line.startsWith(u'#')) {
            if (isStreamDirective(line)) {
                // Drops the entries gathered so far as well: they are pieces of the stream,
                // wherever the directive stands among them.
                list = ListText{{}, true};
                return false;
            }
            return true;
        }
        list.entries.append(line.toString());
        // The entry that fills the list is kept, and the reading ends there.
        return list.entries.size() < MaxListEntries;
    });
    return list;
}

ListText parsePls(const DecodedText& decoded)
{
    // Sorted by number, since the lines may stand in any order: File10 comes after File2, which
    // sorting by text would reverse.
    std::map<qint64, QString> files;
    forEachLine(decoded.text, [&](QStringView raw) {
        const QStringView line = raw.trimmed();
        if (!line.startsWith(u"file", Qt::CaseInsensitive) || !isReadableLine(line, decoded.lossy))
            return true;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return true;
        const QStringView key = line.first(equals).trimmed();
        bool ok = false;
        // The key starts with the four letters of "file", so the slice stays in range. What
        // follows must be a whole number: "File=" and "Filename=" fail here.
        const qint64 n = key.sliced(4).toLongLong(&ok);
        const QString value = line.sliced(equals + 1).trimmed().toString();
        if (!ok || n < 0 || value.isEmpty())
            return true;
        // Leaves an earlier value of the same number in place: File2=b, File1=a, File2=c gives a,
        // b.
        files.emplace(n, value);
        return files.size() < std::size_t(MaxListEntries);
    });
    ListText list;
    for (const auto& [n, value] : files)
        list.entries.append(value);
    return list;
}

// Both kinds of local entry, plain path and file URL, pass this test last. A symbolic link counts
// as what it points to.
bool isPlayableFile(const QString& path)
{
    return QFileInfo(path).isFile() && !listFormatOf(path);
}

std::optional<QString> resolveFileUrl(const QString& entry)
{
    QUrl url(entry);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    // A name on another host, a relative "file:a.mp4" or one cut at an encoded NUL leads nowhere.
    const QString path = url.toLocalFile();
    if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")) || path.contains(QChar(0)))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(path);
    return isPlayableFile(cleaned) ? std::optional(cleaned) : std::nullopt;
}

} // namespace

std::optional<ListFormat> listFormatOf(const QString& path)
{
    // Only what follows the last dot counts, so "a.m3u.txt" is not a list. The file need not
    // exist.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0)
        return ListFormat::M3u;
    if (suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0)
        return ListFormat::M3u8;
    if (suffix.compare(QLatin1String("pls"), Qt::CaseInsensitive) == 0)
        return ListFormat::Pls;
    return std::nullopt;
}

ListText parseListText(QByteArrayView bytes, ListFormat format)
{
    const DecodedText decoded = decodeListBytes(bytes, format);
    return format == ListFormat::Pls ? parsePls(decoded) : parseM3u(decoded);
}

std::optional<QString> resolveListEntry(const QString& entry, const QString& folder)
{
    if (entry.isEmpty() || entry.contains(QChar(0)))
        return std::nullopt;
    if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return resolveFileUrl(entry);
    // The "://" is required, so that a name with a mere colon in it, such as "C:\a.mp4", is still
    // tried as a path.
    static const QRegularExpression urlStart(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    if (urlStart.match(entry).hasMatch())
        return entry;
    // The entry as written goes first, so a file whose name really holds a '\' wins. For
    // "sub\a.mp4" in /music the tries are "/music/sub\a.mp4", then "/music/sub/a.mp4".
    QStringList candidates{entry};
    // Lists written on Windows separate folders with '\', which a name here may also hold.
    if (entry.contains(u'\\'))
        candidates.append(QString(entry).replace(u'\\', u'/'));
    for (const QString& candidate : std::as_const(candidates)) {
        const QString path =
            QDir::cleanPath(QDir::isAbsolutePath(candidate) ? candidate : QDir(folder).filePath(candidate));
        if (isPlayableFile(path))
            return path;
    }
    return std::nullopt;
}

base::Expected<ListFileContents, ListFileError> readListFile(const QString& path, ListFormat format)
{
    QFile file(path);
    // Only a regular file: opening a FIFO without a writer would wait for one.
    if (!QFileInfo(path).isFile())
        return base::Unexpected{ListFileError{ListFileError::Kind::CannotRead, QString()}};
    if (!file.open(QIODevice::ReadOnly))
        return base::Unexpected{ListFileError{ListFileError::Kind::CannotRead, file.errorString()}};
    // Checked before reading, so that an oversized file is never loaded.
    if (file.size() > MaxListFileBytes)
        return base::Unexpected{ListFileError{ListFileError::Kind::TooLarge, QString()}};
    // One byte more than allowed tells a file that grew since its size was read.
    const QByteArray bytes = file.read(MaxListFileBytes + 1);
    if (bytes.size() > MaxListFileBytes)
        return base::Unexpected{ListFileError{ListFileError::Kind::TooLarge, QString()}};
    // A read that fails midway may still return some bytes; without this check they would pass for
    // the whole list.
    if (file.error() != QFileDevice::NoError)
        return base::Unexpected{ListFileError{ListFileError::Kind::CannotRead, file.errorString()}};

    const ListText text = parseListText(bytes, format);
    ListFileContents contents;
    contents.stream = text.stream;
    const QString folder = QFileInfo(path).absolutePath();
    // Keeps order and duplicates. For a stream there is nothing to go through, and a list whose
    // entries all lead nowhere is still a success with no entries, which the caller has to handle.
    for (const QString& entry : text.entries) {
        if (const std::optional<QString> resolved = resolveListEntry(entry, folder))
            contents.entries.append(*resolved);
    }
    return contents;
}
