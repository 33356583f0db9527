/*
 * Reads the program's settings from a sectioned profile file and writes them back. Each value is
 * tied to the file by its section and key strings, not by its field name, so readSettings() and
 * writeSettings() must use the same ones or a saved value is not found again.
 */
#include "settings/settings.h"

#include "platform/system/profilefile.h"

namespace {
const QString Form = QStringLiteral("form");
const QString Video = QStringLiteral("video");
const QString Keikoku = QStringLiteral("keikoku");
const QString Tools = QStringLiteral("tools");
} // namespace

Settings readSettings(const QString& path)
{
    const sys::ProfileFile ini(path);
    // A default-built Settings supplies the fallbacks, so most defaults are set in the struct
    // alone.
    const Settings defaults;
    Settings s;
    s.top = ini.readInteger(Form, QStringLiteral("top"), defaults.top);
    s.left = ini.readInteger(Form, QStringLiteral("left"), defaults.left);
    s.height = ini.readInteger(Form, QStringLiteral("height"), defaults.height);
    s.width = ini.readInteger(Form, QStringLiteral("width"), defaults.width);
    s.style = ini.readInteger(Form, QStringLiteral("style"), defaults.style);
    s.rate = ini.readInteger(Video, QStringLiteral("sokudoVar"), defaults.rate);
    s.volume = ini.readInteger(Video, QStringLiteral("onryoVar"), defaults.volume);
    // The switches are stored as numbers, and anything but 0 reads as on. Their fallbacks are
    // written out here and must agree with the struct: 1 for the notice, 0 for the tools.
    s.showNotice = ini.readInteger(Keikoku, QStringLiteral("OnOff"), 1) != 0;
    s.resume = ini.readInteger(Tools, QStringLiteral("resume"), 0) != 0;
    s.showFrameNumber = ini.readInteger(Tools, QStringLiteral("frameNumber"), 0) != 0;
    return s;
}

sys::FileResult<void> writeSettings(const QString& path, const Settings& s)
{
    sys::ProfileFile ini(path);
    const std::pair<const QString*, std::pair<const char*, int>> values[] = {
        {&Form, {"top", s.top}},          {&Form, {"left", s.left}},
        {&Form, {"height", s.height}},    {&Form, {"width", s.width}},
        {&Form, {"style", s.style}},      {&Video, {"sokudoVar", s.rate}},
        {&Video, {"onryoVar", s.volume}}, {&Keikoku, {"OnOff", s.showNotice ? 1 : 0}},
    };
    // Values written before a failure are not taken back.
    for (const auto& [section, entry] : values) {
        const sys::FileResult<void> written =
            ini.writeInteger(*section, QString::fromLatin1(entry.first), entry.second);
        if (!written)
            return written;
    }
    // The tools' section is written once a tool was switched on: until then the file is the one
    // every earlier version wrote, value for value.
    const std::pair<const char*, bool> tools[] = {{"resume", s.resume}, {"frameNumber", s.showFrameNumber}};
    for (const auto& [key, on] : tools) {
        const QString name = QString::fromLatin1(key);
        // A tool that is off is left out only while its key has no text. Once "1" has been
        // written, switching the tool off must write 0, or the next start would read it as on.
        if (!on && ini.readString(Tools, name, QString()).isEmpty())
            continue;
        if (const sys::FileResult<void> written = ini.writeInteger(Tools, name, on ? 1 : 0); !written)
            return written;
    }
    return {};
}
