#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A list file: one entry a line, in the encoding its mark names.
namespace sys {

struct DecodedList
{
    QStringList lines;
    TextEncoding encoding;
};

// Lines end at CR LF, a lone LF or a lone CR. Empty lines are entries; a break at the very end adds
// none; a last line without a break is one. Without a mark the text is Ansi.
DecodedList decodeList(const QByteArray& bytes);

struct EncodedList
{
    QByteArray bytes;
    TextEncoding encoding; // the encoding actually written
};

// The mark (if the encoding has one; Ansi has none), then every line followed by CR LF. When some
// line cannot be represented in `encoding`, the whole list is written as UTF-8 instead, or, for
// text that is not even valid UTF-16 (a lone surrogate), as UTF-16 LE, which keeps every code
// unit. Ansi text that would itself begin like a mark is written as UTF-8 with its mark.
EncodedList encodeList(const QStringList& lines, TextEncoding encoding);

} // namespace sys
