// The resume points' store on any bytes: it loads whatever is there without failing, holds no
// more than its bound, and what it writes reads back as itself.
#include "fuzzcheck.h"
#include "settings/resumestore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("input"));
    const QString output = dir.filePath(QStringLiteral("output"));
    {
        QFile file(input);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    ResumeStore store(input);
    store.load();
    FUZZ_CHECK(store.count() <= ResumeStore::MaxFiles);

    // The same bytes under another name, read and written, then read and written again: the
    // second write changes nothing.
    QFile::remove(output);
    FUZZ_CHECK(QFile::copy(input, output));
    ResumeStore first(output);
    first.load();
    FUZZ_CHECK(first.count() == store.count());
    FUZZ_CHECK(first.save());
    const QByteArray written = readAll(output);
    ResumeStore second(output);
    second.load();
    FUZZ_CHECK(second.count() == first.count());
    FUZZ_CHECK(second.save());
    FUZZ_CHECK(readAll(output) == written);
    return 0;
}
