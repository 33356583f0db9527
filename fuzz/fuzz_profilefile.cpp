// The profile-file reader on any file contents, with a section, key and value of the input's
// choosing: reads, integer parsing and a write-back, which must read back what it wrote.
//
// Input: section NUL key NUL value NUL file-bytes (fewer NULs: the whole input is the file).
#include "fuzzcheck.h"
#include "platform/system/profilefile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Input
{
    QString section = QStringLiteral("Settings");
    QString key = QStringLiteral("Volume");
    QString value = QStringLiteral("50");
    QByteArray file;
};

Input splitInput(QByteArrayView bytes)
{
    Input input;
    QByteArrayView fields[3];
    QByteArrayView rest = bytes;
    for (QByteArrayView& field : fields) {
        const qsizetype nul = rest.indexOf('\0');
        if (nul < 0) {
            input.file = bytes.toByteArray();
            return input;
        }
        field = rest.first(nul);
        rest = rest.sliced(nul + 1);
    }
    input.section = QString::fromUtf8(fields[0]);
    input.key = QString::fromUtf8(fields[1]);
    input.value = QString::fromUtf8(fields[2]);
    input.file = rest.toByteArray();
    return input;
}

// What a value reads back as: without surrounding spaces and matching quotes.
QString readsBackAs(const QString& value)
{
    const QString text = value.trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return text.sliced(1, text.size() - 2);
    return text;
}

// Names any ini file can hold; a write with them must succeed in a writable folder.
bool plainNames(const QString& section, const QString& key, const QString& value)
{
    const auto hasBreak = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    return !sectionName.isEmpty() && !sectionName.contains(u']') && !hasBreak(sectionName) &&
           !keyName.isEmpty() && !keyName.contains(u'=') && !keyName.startsWith(u'[') &&
           !keyName.startsWith(u';') && !hasBreak(keyName) && !hasBreak(value);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// In memory where there is a tmpfs: every write syncs the file to disk, which would make each run
// take milliseconds.
const QString& profilePath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kinovue-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kinovue-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("kinovue.ini"));
    return path;
}

void checkInteger(int parsed, int def)
{
    if (parsed == def)
        return;
    FUZZ_CHECK(sys::parseProfileInteger(QString::number(parsed), def + 1) == parsed);
    FUZZ_CHECK(sys::parseProfileInteger(QStringLiteral("0x") + QString::number(quint32(parsed), 16),
                                        def + 1) == parsed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = splitInput(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString& path = profilePath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(input.file) == input.file.size());
    }
    sys::ProfileFile profile(path);

    const QString missing = QStringLiteral("\x01missing");
    const QString read = profile.readString(input.section, input.key, missing);
    const int def = -7;
    const int number = profile.readInteger(input.section, input.key, def);
    FUZZ_CHECK(number == sys::parseProfileInteger(read == missing ? QString() : read, def));
    checkInteger(number, def);
    checkInteger(sys::parseProfileInteger(input.value, def), def);

    // Another key of the same section (the value's text used as its name) must keep its value.
    const QString otherKey = input.value;
    const bool sameKey = otherKey.trimmed().compare(input.key.trimmed(), Qt::CaseInsensitive) == 0;
    const QString other = profile.readString(input.section, otherKey, missing);

    const sys::FileResult<void> stored = profile.writeString(input.section, input.key, input.value);
    if (!plainNames(input.section, input.key, input.value))
        return 0;
    FUZZ_CHECK(stored);
    FUZZ_CHECK(profile.readString(input.section, input.key, missing) == readsBackAs(input.value));
    if (!sameKey)
        FUZZ_CHECK(profile.readString(input.section, otherKey, missing) == other);

    // Writing the same value again changes nothing.
    const QByteArray once = readAll(path);
    FUZZ_CHECK(profile.writeString(input.section, input.key, input.value));
    FUZZ_CHECK(readAll(path) == once);

    const int written = input.value.size() % 2 ? -123456 : 0x7fffffff;
    FUZZ_CHECK(profile.writeInteger(input.section, input.key, written));
    FUZZ_CHECK(profile.readInteger(input.section, input.key, def) == written);
    return 0;
}
