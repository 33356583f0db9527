#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Text encodings of files, told apart by their byte order mark.
namespace sys {

// Ansi is the locale's 8-bit character set. With Qt 6 on Linux that is UTF-8, written plain: no
// mark, as other programs on the system write and expect their text files.
enum class TextEncoding
{
    Ansi,
    Utf8,
    Utf16LE,
    Utf16BE,
};

struct MarkInfo
{
    TextEncoding encoding; // Ansi when there is no mark
    qsizetype size;        // bytes taken by the mark
};

// Recognises EF BB BF, FF FE and FE FF at the start of `bytes`.
MarkInfo detectMark(QByteArrayView bytes);

// The mark written in front of text in `encoding`; empty for Ansi.
QByteArray encodingMark(TextEncoding encoding);

// Bytes (without a mark) to text. Invalid sequences become U+FFFD; an odd trailing byte of UTF-16
// text is ignored.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Text to bytes (without a mark); nullopt when some character cannot be represented.
std::optional<QByteArray> encodeText(QStringView text, TextEncoding encoding);

// Like encodeText, but unrepresentable characters are replaced instead.
QByteArray encodeTextLossy(QStringView text, TextEncoding encoding);

// Size of one code unit: 2 for UTF-16, else 1.
int codeUnitSize(TextEncoding encoding);

} // namespace sys
