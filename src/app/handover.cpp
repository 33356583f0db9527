#include "app/handover.h"

HandOverData makeHandOverData(const QString& path)
{
    HandOverData data;
    data.dwData = 0;
    data.cbData = static_cast<std::uint32_t>(2 * path.size() + 2);
    data.lpData = reinterpret_cast<const char16_t*>(path.utf16());
    return data;
}

std::optional<QString> handOverText(const HandOverData& data)
{
    if (data.cbData == 0 || data.lpData == nullptr)
        return std::nullopt;
    // Unsigned halving first, then the NUL taken off: 1 and 2 bytes give no characters.
    const qint64 n = static_cast<qint64>(data.cbData / 2) - 1;
    if (n <= 0)
        return std::nullopt;
    // Copied as code units: QString::fromUtf16 would take a leading U+FEFF or U+FFFE in the
    // name for a byte order mark and drop it or swap every character after it.
    return QStringView(data.lpData, n).toString();
}
