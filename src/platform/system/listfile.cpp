#include "listfile.h"

namespace sys {

namespace {

QString joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

DecodedList decodeList(const QByteArray& bytes)
{
    const MarkInfo mark = detectMark(bytes);
    const QString text = decodeText(QByteArrayView(bytes).sliced(mark.size), mark.encoding);
    DecodedList list{{}, mark.encoding};
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        list.lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        list.lines.append(text.sliced(start));
    return list;
}

EncodedList encodeList(const QStringList& lines, TextEncoding encoding)
{
    const QString text = joinLines(lines);
    for (const TextEncoding candidate : {encoding, TextEncoding::Utf8, TextEncoding::Utf16LE}) {
        std::optional<QByteArray> bytes = encodeText(text, candidate);
        if (!bytes)
            continue;
        const QByteArray mark = encodingMark(candidate);
        // Without a mark of its own, a first entry that begins with U+FEFF would be read back as
        // a mark and lose that character; UTF-8 with its mark keeps it.
        if (mark.isEmpty() && detectMark(*bytes).size > 0)
            continue;
        return {mark + *bytes, candidate};
    }
    // Not reached: UTF-16 takes any code unit, paired or not.
    return {encodingMark(TextEncoding::Utf16LE) + encodeTextLossy(text, TextEncoding::Utf16LE),
            TextEncoding::Utf16LE};
}

} // namespace sys
