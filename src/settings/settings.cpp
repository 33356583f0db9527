// The settings file: read once at creation, written on every close request.
#include "app/unit1.h"

#include "app/dialogs.h"
#include "controls/knob.h"
#include "platform/system/profilefile.h"

namespace {
const QString Form = QStringLiteral("form");
const QString Video = QStringLiteral("video");
const QString Keikoku = QStringLiteral("keikoku");
} // namespace

void TForm0123456789::iniYomu(QObject*)
{
    const sys::ProfileFile ini(settingsPath());
    SavedTop = ini.readInteger(Form, QStringLiteral("top"), 10);
    SavedLeft = ini.readInteger(Form, QStringLiteral("left"), 10);
    SavedHeight = ini.readInteger(Form, QStringLiteral("height"), 500);
    SavedWidth = ini.readInteger(Form, QStringLiteral("width"), 750);
    StyleIndex = ini.readInteger(Form, QStringLiteral("style"), 0);
    RateSetting = ini.readInteger(Video, QStringLiteral("sokudoVar"), 10);
    VolumeSetting = ini.readInteger(Video, QStringLiteral("onryoVar"), 50);
    knbSokudo->setPosition(RateSetting);
    knbOnryo->setPosition(VolumeSetting);
    ShowNotice = ini.readInteger(Keikoku, QStringLiteral("OnOff"), 1) != 0;
}

bool TForm0123456789::iniKaku(QObject*)
{
    sys::ProfileFile ini(settingsPath());
    const QRect bounds = outerBounds();
    const std::pair<const QString*, std::pair<const char*, int>> values[] = {
        {&Form, {"top", bounds.top()}},        {&Form, {"left", bounds.left()}},
        {&Form, {"height", bounds.height()}},  {&Form, {"width", bounds.width()}},
        {&Form, {"style", StyleIndex}},        {&Video, {"sokudoVar", RateSetting}},
        {&Video, {"onryoVar", VolumeSetting}}, {&Keikoku, {"OnOff", ShowNotice ? 1 : 0}},
    };
    for (const auto& [section, entry] : values) {
        // The first failed write is reported and stops the rest, the list file included.
        if (const auto error = ini.writeInteger(*section, QString::fromLatin1(entry.first), entry.second)) {
            reportError(*error);
            return false;
        }
    }
    return saveList();
}
