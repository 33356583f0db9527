#include "profilefile.h"

#include "atomicfile.h"
#include "textcodec.h"

#include <QFile>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace sys {

namespace {

// A line as it is in the file: its bytes in the file's encoding and the break that ended it
// (empty for a last line without one). Lines nobody changes are written back exactly so.
struct RawLine
{
    QByteArray bytes;
    QByteArray eol;
};

// lines[i] and texts[i] describe the same line, so an insertion or edit must change both. Without
// a mark the encoding stays UTF-8 and the mark stays empty, which is also how the file is written
// back.
struct Document
{
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray mark;
    std::vector<RawLine> lines;
    std::vector<QString> texts; // the decoded lines, for matching
};

struct Entry
{
    enum Kind
    {
        // Blank lines, lines starting with ';' and lines without a key before '='.
        Other,
        Section,
        Key,
    };
    Kind kind = Other;
    QString name;
    QString value;
};

// Decides by the first character after trimming, then by the first '=': "a = b=c" is key "a" with
// value "b=c". Only ';' starts a comment, so "#a=1" is a key named "#a". Quotes stay in the value;
// readString removes them.
Entry classify(const QString& line)
{
    const QString text = line.trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // Text after the ']' is ignored, and a header without one runs to the end of the line:
        // "[Main] x" and "[Main" both name "Main".
        return {Entry::Section, text.sliced(1, (close < 0 ? text.size() : close) - 1).trimmed(), {}};
    }
    if (text.startsWith(u';'))
        return {};
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return {};
    const QString key = text.first(eq).trimmed();
    if (key.isEmpty())
        return {};
    return {Entry::Key, key, text.sliced(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Splits at CR LF, LF and CR, whole code units only, so UTF-16 text splits correctly.
std::vector<RawLine> splitLines(QByteArrayView body, TextEncoding encoding)
{
    const QByteArray cr = encodeTextLossy(u"\r", encoding);
    const QByteArray lf = encodeTextLossy(u"\n", encoding);
    // The size of one code unit: 2 bytes for UTF-16, where a 0D or 0A byte can be half of another
    // character and must not count as a break.
    const qsizetype unit = cr.size();
    // An odd byte at the end of UTF-16 text (a cut file) is no character; kept, it would shift
    // every line a write adds after it by one byte.
    body.chop(body.size() % unit);
    std::vector<RawLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i + unit <= body.size(); i += unit) {
        const QByteArrayView at = body.sliced(i, unit);
        if (at != cr && at != lf)
            continue;
        qsizetype end = i + unit;
        if (at == cr && end + unit <= body.size() && body.sliced(end, unit) == lf)
            end += unit;
        lines.push_back({body.sliced(start, i - start).toByteArray(), body.sliced(i, end - i).toByteArray()});
        start = end;
        // The loop's own step then lands on end. In UTF-8 "a\r\nb" the break is found at 1, end is
        // 3, i becomes 2 and the next pass starts at 3.
        i = end - unit;
    }
    if (start < body.size())
        lines.push_back({body.sliced(start).toByteArray(), {}});
    return lines;
}

Document parse(const QByteArray& bytes)
{
    Document doc;
    const MarkInfo mark = detectMark(bytes);
    if (mark.size > 0) {
        doc.encoding = mark.encoding;
        doc.mark = bytes.first(mark.size);
    }
    doc.lines = splitLines(QByteArrayView(bytes).sliced(mark.size), doc.encoding);
    for (const RawLine& line : doc.lines)
        doc.texts.push_back(decodeText(line.bytes, doc.encoding));
    return doc;
}

// The file's contents; an empty array for a missing file.
FileResult<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return fileFailure(FileErrorKind::CannotRead, file.errorString());
    return file.readAll();
}

// Index range [begin, end) of the first section called `section`; nullopt when there is none.
std::optional<std::pair<size_t, size_t>> findSection(const Document& doc, const QString& section)
{
    // Later sections of the same name are not looked at, by reads or by writes.
    for (size_t i = 0; i < doc.texts.size(); ++i) {
        const Entry header = classify(doc.texts[i]);
        if (header.kind != Entry::Section || !sameName(header.name, section))
            continue;
        size_t end = i + 1;
        while (end < doc.texts.size() && classify(doc.texts[end]).kind != Entry::Section)
            ++end;
        // Begin is the line after the header, so it is at least 1 and begin - 1 is the header
        // itself; writeString depends on that. A section with no lines gives begin == end.
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

QString unquoted(const QString& value)
{
    // The length check keeps a lone quote character from matching itself as both ends. One pair is
    // removed: "" in quotes alone becomes empty text.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

FileResult<void> checkNames(const QString& section, const QString& key, const QString& value)
{
    const auto hasBreak = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    if (section.isEmpty() || section.contains(u']') || hasBreak(section))
        return fileFailure(FileErrorKind::InvalidName, QStringLiteral("invalid section name"));
    if (key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';') || hasBreak(key))
        return fileFailure(FileErrorKind::InvalidName, QStringLiteral("invalid key name"));
    if (hasBreak(value))
        return fileFailure(FileErrorKind::InvalidName, QStringLiteral("line break in value"));
    return {};
}

} // namespace

QString ProfileFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const FileResult<QByteArray> bytes = readFile(m_path);
    if (!bytes)
        return def;
    const Document doc = parse(*bytes);
    const auto range = findSection(doc, section.trimmed());
    if (!range)
        return def;
    const QString wanted = key.trimmed();
    for (size_t i = range->first; i < range->second; ++i) {
        const Entry entry = classify(doc.texts[i]);
        if (entry.kind == Entry::Key && sameName(entry.name, wanted))
            return unquoted(entry.value);
    }
    return def;
}

int ProfileFile::readInteger(const QString& section, const QString& key, int def) const
{
    // The empty default makes a missing key parse like an empty value, and both end in def.
    return parseProfileInteger(readString(section, key, QString()), def);
}

FileResult<void> ProfileFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (FileResult<void> checked = checkNames(sectionName, keyName, value); !checked)
        return checked;
    const FileResult<QByteArray> bytes = readFile(m_path);
    if (!bytes)
        return base::Unexpected{bytes.error()};
    Document doc = parse(*bytes);

    const auto encodeLine = [&doc](const QString& text) { return encodeTextLossy(text, doc.encoding); };
    QByteArray eol = encodeLine(QStringLiteral("\r\n"));
    for (const RawLine& line : doc.lines) {
        if (!line.eol.isEmpty()) {
            eol = line.eol; // new lines follow the file's own line breaks
            break;
        }
    }
    // Inserts a line at `at`, making sure the line before it is ended.
    const auto insertLine = [&](size_t at, const QString& text) {
        if (at > 0 && doc.lines[at - 1].eol.isEmpty())
            doc.lines[at - 1].eol = eol;
        doc.lines.insert(doc.lines.begin() + at, RawLine{encodeLine(text), eol});
        doc.texts.insert(doc.texts.begin() + at, text);
    };

    if (const auto range = findSection(doc, sectionName)) {
        std::optional<size_t> existing;
        size_t lastFilled = range->first - 1; // the header
        for (size_t i = range->first; i < range->second; ++i) {
            const Entry entry = classify(doc.texts[i]);
            if (entry.kind == Entry::Key && sameName(entry.name, keyName)) {
                existing = i;
                break;
            }
            if (!doc.texts[i].trimmed().isEmpty())
                lastFilled = i;
        }
        if (existing) {
            const QString text = classify(doc.texts[*existing]).name + u'=' + value;
            doc.lines[*existing].bytes = encodeLine(text);
            doc.texts[*existing] = text;
        } else {
            insertLine(lastFilled + 1, keyName + u'=' + value);
        }
    } else {
        insertLine(doc.lines.size(), u'[' + sectionName + u']');
        insertLine(doc.lines.size(), keyName + u'=' + value);
    }

    QByteArray out = doc.mark;
    for (const RawLine& line : doc.lines)
        out += line.bytes + line.eol;
    return saveAtomically(m_path, out);
}

FileResult<void> ProfileFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

int parseProfileInteger(QStringView text, int def)
{
    std::optional<QStringView> hex;
    // A bare "0x" is too short for this branch and fails as decimal at the 'x'; a bare "$" is
    // caught by the empty check below.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        hex = text.sliced(2);
    else if (text.startsWith(u'$'))
        hex = text.sliced(1);
    if (hex) {
        if (hex->isEmpty())
            return def;
        quint64 value = 0;
        for (const QChar c : *hex) {
            const char16_t u = c.unicode();
            int digit;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            else
                return def;
            value = value * 16 + digit;
            // Checked after each digit, so value never exceeds 32 bits before the next
            // multiplication and the 64-bit sum cannot overflow, however long the text is.
            if (value > 0xFFFFFFFFu)
                return def;
        }
        return int(quint32(value)); // wraps as a 32-bit value, like StrToInt
    }

    bool negative = false;
    QStringView digits = text;
    if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return def;
    qint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return def;
        value = value * 10 + (u - u'0');
        // Lets 2147483648 itself through because its negative is the smallest int. Without a minus
        // sign it is refused by the check against the maximum below.
        if (value > qint64(1) << 31)
            return def;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return def;
    return int(value);
}

} // namespace sys
