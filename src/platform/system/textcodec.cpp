/*
 * Converts file bytes to text and back in four encodings. When reading, detectMark gives the
 * encoding and the length of the mark, the caller skips that many bytes, and decodeText converts
 * the rest. When writing, encodingMark supplies what goes ahead of the bytes from encodeText or
 * encodeTextLossy. Each conversion builds its own converter, so no state carries over between
 * calls.
 */
#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace sys {

namespace {

QStringConverter::Encoding converterEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return QStringConverter::System;
    case TextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    }
    return QStringConverter::Utf8;
}

} // namespace

MarkInfo detectMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16BE, 2};
    // Empty input and input shorter than a mark end here too; size 0 means there is nothing to
    // skip.
    return {TextEncoding::Ansi, 0};
}

QByteArray encodingMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return {};
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF");
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE");
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF");
    }
    return {};
}

int codeUnitSize(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 2 : 1;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    // Half a code unit cannot be decoded: 5 bytes of UTF-16 become 4, giving two units.
    if (codeUnitSize(encoding) == 2 && bytes.size() % 2 != 0)
        bytes.chop(1);
    // The mark is the caller's business: one left at the start here is a character like any other.
    QStringDecoder decoder(converterEncoding(encoding),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeText(QStringView text, TextEncoding encoding)
{
    QStringEncoder encoder(converterEncoding(encoding), QStringConverter::Flag::Stateless);
    // encode() returns a lazy proxy, and storing it in a QByteArray is what runs the conversion.
    // With auto here, hasError() would be asked before anything was encoded.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QByteArray encodeTextLossy(QStringView text, TextEncoding encoding)
{
    QStringEncoder encoder(converterEncoding(encoding), QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace sys
