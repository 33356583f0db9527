#include "settings/settings.h"

#include "platform/system/profilefile.h"

namespace {
const QString Form = QStringLiteral("form");
const QString Video = QStringLiteral("video");
const QString Keikoku = QStringLiteral("keikoku");
} // namespace

Settings readSettings(const QString& path)
{
    const sys::ProfileFile ini(path);
    const Settings defaults;
    Settings s;
    const int top = ini.readInteger(Form, QStringLiteral("top"), defaults.bounds.top());
    const int left = ini.readInteger(Form, QStringLiteral("left"), defaults.bounds.left());
    const int height = ini.readInteger(Form, QStringLiteral("height"), defaults.bounds.height());
    const int width = ini.readInteger(Form, QStringLiteral("width"), defaults.bounds.width());
    s.bounds = QRect(left, top, width, height);
    s.style = ini.readInteger(Form, QStringLiteral("style"), defaults.style);
    s.rate = ini.readInteger(Video, QStringLiteral("sokudoVar"), defaults.rate);
    s.volume = ini.readInteger(Video, QStringLiteral("onryoVar"), defaults.volume);
    s.showNotice = ini.readInteger(Keikoku, QStringLiteral("OnOff"), 1) != 0;
    return s;
}

std::optional<QString> writeSettings(const QString& path, const Settings& s)
{
    sys::ProfileFile ini(path);
    const std::pair<const QString*, std::pair<const char*, int>> values[] = {
        {&Form, {"top", s.bounds.top()}},
        {&Form, {"left", s.bounds.left()}},
        {&Form, {"height", s.bounds.height()}},
        {&Form, {"width", s.bounds.width()}},
        {&Form, {"style", s.style}},
        {&Video, {"sokudoVar", s.rate}},
        {&Video, {"onryoVar", s.volume}},
        {&Keikoku, {"OnOff", s.showNotice ? 1 : 0}},
    };
    for (const auto& [section, entry] : values) {
        if (auto error = ini.writeInteger(*section, QString::fromLatin1(entry.first), entry.second))
            return error;
    }
    return std::nullopt;
}
