// Measures media::exportFrameRange on the bench clip (see export.sh).
//   exportbench export FILE A B FOLDER   "ms files" of one export of [A, B) into FOLDER
//   exportbench check FOLDER OFFSET      "files exact": the PNG files, and those whose barcode
//                                        (bench/make_media.sh) is the number in their name + OFFSET
// The export runs on a thread of its own, as the program runs it.
#include "barcode.h"
#include "platform/media/framerange.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>

#include <cstdio>
#include <thread>

namespace {

int exportRun(const QString& file, double a, double b, const QString& folder)
{
    std::optional<media::Result<media::FrameRangeOutcome>> result;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] { result = media::exportFrameRange(file, a, b, folder, {}); });
    worker.join();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!*result) {
        std::fprintf(stderr, "exportbench: the export failed (kind %d) %s\n", int(result->error().kind),
                     qPrintable(result->error().detail));
        return 1;
    }
    std::printf("%.1f %d\n", ms, result->value().written);
    return 0;
}

// The number in a name: the last run of digits before ".png".
int checkRun(const QString& folder, int offset)
{
    const QRegularExpression number(QStringLiteral("(\\d+)\\.png$"));
    int files = 0;
    int exact = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        ++files;
        const QImage image(QDir(folder).filePath(name));
        const QRegularExpressionMatch m = number.match(name);
        if (m.hasMatch() && readBarcode(image) == m.captured(1).toInt() + offset)
            ++exact;
    }
    std::printf("%d %d\n", files, exact);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("export"))
        return exportRun(args[2], args[3].toDouble(), args[4].toDouble(), args[5]);
    if (args.size() == 4 && args[1] == QLatin1String("check"))
        return checkRun(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: exportbench export FILE A B FOLDER | check FOLDER OFFSET\n");
    return 2;
}
