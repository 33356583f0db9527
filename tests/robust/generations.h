#pragma once

// What the writer helper (robust_writer.cpp) puts into the list and settings files, generation
// by generation, and how a test recognises a file one of those writes left complete.
#include "platform/system/listfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace gen {

struct Key
{
    const char* section;
    const char* name;
};

// The settings keys in the order the main window writes them on close.
inline constexpr std::array<Key, 8> Keys{{{"form", "top"},
                                          {"form", "left"},
                                          {"form", "height"},
                                          {"form", "width"},
                                          {"form", "style"},
                                          {"video", "sokudoVar"},
                                          {"video", "onryoVar"},
                                          {"keikoku", "OnOff"}}};

// The value key `k` gets in generation `g`: the generation and the key can be read back from it.
inline int value(int g, int k)
{
    return g * 8 + k;
}

// The settings file holding `values` (one per key, in key order), laid out as a file in which
// every key already exists, so each write changes one line where it stands.
inline QByteArray iniBytes(const std::array<int, 8>& values)
{
    QByteArray out;
    const char* section = nullptr;
    for (size_t k = 0; k < Keys.size(); ++k) {
        if (!section || qstrcmp(section, Keys[k].section) != 0) {
            section = Keys[k].section;
            out += QByteArray("[") + section + "]\r\n";
        }
        out += QByteArray(Keys[k].name) + '=' + QByteArray::number(values[k]) + "\r\n";
    }
    return out;
}

// The list of generation `g`: a few hundred long entries (so a write takes a while), their count
// changing with the generation, with non-ASCII names so the text really is encoded.
inline QStringList listEntries(int g)
{
    QStringList entries;
    const int count = 300 + (g % 5) * 100;
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral("/media/動画フォルダ/gen%1/クリップ番号%2.mp4")
                       .arg(g)
                       .arg(i, 4, 10, QLatin1Char('0'));
    return entries;
}

inline QByteArray listBytes(int g)
{
    return sys::encodeList(listEntries(g), sys::TextEncoding::Utf8).bytes;
}

// The generation whose complete list `bytes` are, or nullopt for anything else.
inline std::optional<int> listGeneration(const QByteArray& bytes)
{
    const sys::DecodedList decoded = sys::decodeList(bytes);
    if (decoded.lines.isEmpty())
        return std::nullopt;
    const QString first = decoded.lines.first();
    const qsizetype at = first.indexOf(QLatin1String("/gen"));
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const int g = first.mid(at + 4, first.indexOf(u'/', at + 4) - at - 4).toInt(&ok);
    if (!ok || listBytes(g) != bytes)
        return std::nullopt;
    return g;
}

} // namespace gen
