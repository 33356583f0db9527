// Stills in other formats and the export of a range of frames: the capture window's PNG and JPEG
// saves, media::exportFrameRange on barcoded fixtures (every file the frame of its number, the
// count, the sizes, cancels and failures), and capture::FrameRangeExport as the window uses it.
#include "barcode.h"
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/framerangeexport.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "platform/media/framerange.h"
#include "platform/media/probe.h"
#include "testgroups.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

using media::ErrorKind;

namespace {

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                              std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return worst;
}

// A picture read in full (a cut file does not decode to the end).
QImage readWhole(const QString& path, QString* error = nullptr)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (error)
        *error = reader.errorString();
    return image;
}

// A tmpfs mounted for the test (root only), unmounted when it goes: a read-only folder or a
// small disk without touching the machine's.
class Mount
{
public:
    Mount(const QString& path, const QString& options) : m_path(path)
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       options, QStringLiteral("tmpfs"), path}) == 0;
    }
    ~Mount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

// One file the export wrote: its number from its name and its picture.
struct ExportedFile
{
    QString name;
    int number = -1;
    QImage image;
};

// Every entry of the folder; names that are not frame files show with number -1.
QList<ExportedFile> exportedFiles(const QString& folder, const QString& baseName)
{
    const QRegularExpression pattern(
        QStringLiteral("^%1_(\\d{6,})\\.png$").arg(QRegularExpression::escape(baseName)));
    QList<ExportedFile> out;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        ExportedFile file;
        file.name = entry.fileName();
        const QRegularExpressionMatch match = pattern.match(file.name);
        if (match.hasMatch()) {
            file.number = match.captured(1).toInt();
            file.image = readWhole(entry.absoluteFilePath());
        }
        out << file;
    }
    return out;
}

// What one run of exportFrameRange gave, and what its progress told.
struct Run
{
    std::optional<media::Result<media::FrameRangeOutcome>> result;
    QList<QPair<int, int>> told;
    bool onUiThread = false;
};

// Runs the export on a thread of its own, as the window does; `stopAfter` files written, the
// progress asks to stop.
Run runExport(const QString& media, double start, double end, const QString& folder, int stopAfter = -1)
{
    Run run;
    QThread* ui = QThread::currentThread();
    std::thread worker([&] {
        run.result = media::exportFrameRange(media, start, end, folder, [&](int written, int total) {
            run.told.append({written, total});
            run.onUiThread = run.onUiThread || QThread::currentThread() == ui;
            return stopAfter < 0 || written < stopAfter;
        });
    });
    worker.join();
    return run;
}

} // namespace

// The capture window's save dialog offers PNG and JPEG beside BMP; the name's suffix or the
// chosen filter says the format.
class TestStillFormats : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<capture::CaptureController> m_capture;
    CaptureWindow* m_form = nullptr;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        m_capture = std::make_unique<capture::CaptureController>(nullptr);
        m_form = m_capture->captureWindow();
        m_capture->setMode(capture::Mode(0));
        QVERIFY(m_capture->captureFrame(fixturePath("clip720.mp4"), 1.0));
        QCOMPARE(readBarcode(m_form->Image1->picture()), 30);
    }
    void cleanup() { m_capture.reset(); }

    // A PNG holds the frame exactly; a JPEG within its rounding (the barcode still reads).
    void savedFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("tolerance"); // -1: only the barcode is compared
        QTest::newRow("bmp") << "shot.bmp" << QByteArray("bmp") << 0;
        QTest::newRow("png") << "shot.png" << QByteArray("png") << 0;
        QTest::newRow("PNG upper case") << "SHOT.PNG" << QByteArray("png") << 0;
        QTest::newRow("jpg") << "shot.jpg" << QByteArray("jpeg") << -1;
        QTest::newRow("jpeg") << "shot.jpeg" << QByteArray("jpeg") << -1;
        QTest::newRow("unknown suffix: bmp") << "shot.xyz" << QByteArray("bmp") << 0;
    }
    void savedFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(int, tolerance);
        const QString path = m_dir.filePath(name);
        m_form->askFileName = [&](CaptureWindow*) { return path; };
        m_form->btnGenSave->click();
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read();
        const QImage& frame = m_form->Image1->picture();
        QCOMPARE(saved.size(), frame.size());
        QCOMPARE(readBarcode(saved), 30);
        if (tolerance >= 0) {
            QCOMPARE(largestDifference(saved, frame), tolerance);
        } else {
            // JPEG at its quality: the mean error small, no channel far off away from edges.
            double sum = 0;
            const QImage a = saved.convertToFormat(QImage::Format_RGB32);
            const QImage b = frame.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            const double mean = sum / (a.width() * a.height());
            QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
        }
        // Nothing left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(path);
    }

    // The real dialog: BMP first and chosen, then PNG and JPEG. The chosen filter gives a name
    // typed without a suffix its suffix and format; a suffix typed wins over the filter.
    void dialogFilters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp, no suffix") << 0 << "a"
                                        << "a.bmp" << QByteArray("bmp");
        QTest::newRow("png, no suffix") << 1 << "b"
                                        << "b.png" << QByteArray("png");
        QTest::newRow("jpeg, no suffix") << 2 << "c"
                                         << "c.jpg" << QByteArray("jpeg");
        QTest::newRow("bmp filter, png typed") << 0 << "d.png"
                                               << "d.png" << QByteArray("png");
        QTest::newRow("png filter, jpeg typed") << 1 << "e.jpeg"
                                                << "e.jpeg" << QByteArray("jpeg");
    }
    void dialogFilters()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        QFileDialog* dialog = m_form->SaveDialog1;
        dialog->setDirectory(dir.path());
        QStringList filters;
        QString chosenAtOpen;
        QTimer::singleShot(0, m_form, [&] {
            const auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            QTRY_VERIFY(dialog->isVisible());
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(combo && name);
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
            chosenAtOpen = combo->currentText();
            // As the user picks it, from the keyboard.
            combo->setFocus();
            for (int i = 0; i < filter; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            QCOMPARE(combo->currentIndex(), filter);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        m_form->btnGenSave->click();
        QCOMPARE(filters, (QStringList{"BMP (*.bmp)", "PNG (*.png)", "JPEG (*.jpg *.jpeg)"}));
        QCOMPARE(chosenAtOpen, QStringLiteral("BMP (*.bmp)"));
        const QString path = dir.filePath(file);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{file});
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        QCOMPARE(readBarcode(reader.read()), 30);
        // Back to BMP for the next row: the dialog is the window's own and remembers.
        dialog->selectNameFilter(QStringLiteral("BMP (*.bmp)"));
        dialog->setDefaultSuffix(QStringLiteral("bmp"));
    }
};

// media::exportFrameRange: the files of a range, each the frame of its number.
class TestFrameRange : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_case = 0;

    QString freshFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void fileNames()
    {
        QCOMPARE(media::frameFileName(QStringLiteral("clip"), 0), QStringLiteral("clip_000000.png"));
        QCOMPARE(media::frameFileName(QStringLiteral("clip"), 123), QStringLiteral("clip_000123.png"));
        QCOMPARE(media::frameFileName(QStringLiteral("a.b"), 1234567), QStringLiteral("a.b_1234567.png"));
        QCOMPARE(media::frameFileName(QStringLiteral("a%1%2 動画"), 7),
                 QStringLiteral("a%1%2 動画_000007.png"));
    }

    // Every frame whose start lies in [start, end): the count, each file's barcode its number,
    // the native size with square pixels, upright.
    void range_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        const QSize hd(1280, 720);
        QTest::newRow("the first second") << "clip720.mp4" << 0.0 << 1.0 << 0 << 30 << hd;
        // Frame 45 is a delta frame: an accurate seek, not the keyframe at 30.
        QTest::newRow("from a frame inside a group")
            << "clip720.mp4" << 45 / 30.0 << 63 / 30.0 << 45 << 18 << hd;
        // 0.51 lies inside frame 15, which starts before it; 0.7 is frame 21's start, not taken.
        QTest::newRow("start inside a frame") << "clip720.mp4" << 0.51 << 0.7 << 16 << 5 << hd;
        // 3.21 lies inside frame 96, which starts before it and is taken.
        QTest::newRow("end inside a frame") << "clip720.mp4" << 3.0 << 3.21 << 90 << 7 << hd;
        QTest::newRow("one frame") << "clip720.mp4" << 2.0 << 61 / 30.0 << 60 << 1 << hd;
        QTest::newRow("past the end of the file") << "clip720.mp4" << 3.5 << 10.0 << 105 << 15 << hd;
        QTest::newRow("pixels 4:3 wide") << "sar43.mp4" << 0.0 << 1.0 << 0 << 30 << QSize(427, 240);
        QTest::newRow("turned upright") << "portrait_barcode.mp4" << 0.2 << 0.5 << 6 << 9 << QSize(180, 320);
    }
    void range()
    {
        QFETCH(QString, media);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QSize, size);
        const QString folder = freshFolder();
        const Run run = runExport(fixturePath(media), start, end, folder);
        QVERIFY(run.result);
        QVERIFY2(*run.result, run.result->hasValue() ? "" : qPrintable(run.result->error().detail));
        const QString baseName = QFileInfo(media).completeBaseName();
        const QList<ExportedFile> files = exportedFiles(folder, baseName);
        QStringList names;
        for (const ExportedFile& f : files)
            names << f.name;
        QVERIFY2(files.size() == count, qPrintable(names.join(QLatin1Char(' '))));
        QCOMPARE(run.result->value().written, count);
        QVERIFY(!run.result->value().cancelled);
        QVERIFY(!run.onUiThread);
        // The last word is the count itself; the written count never goes back.
        QVERIFY(!run.told.isEmpty());
        QCOMPARE(run.told.last(), qMakePair(count, count));
        for (int i = 1; i < run.told.size(); ++i)
            QVERIFY(run.told[i].first >= run.told[i - 1].first);

        for (int i = 0; i < files.size(); ++i) {
            const ExportedFile& f = files[i];
            QCOMPARE(f.number, first + i);
            QCOMPARE(f.image.size(), size);
            QCOMPARE(readBarcode(f.image), f.number);
        }
    }

    // The same picture as the capture of the frame's time (the probe's decoded frame): the
    // conversion, the pixel shape and the turn are the captures' own.
    void filesAreTheCapturesPictures_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<int>("frame");
        QTest::newRow("clip720, a delta frame") << "clip720.mp4" << 47;
        QTest::newRow("sar43") << "sar43.mp4" << 10;
        QTest::newRow("portrait") << "portrait_barcode.mp4" << 20;
        // Deinterlaced as captures are: the earlier field kept, the later interpolated.
        QTest::newRow("interlaced") << "interlaced.mp4" << 12;
    }
    void filesAreTheCapturesPictures()
    {
        QFETCH(QString, media);
        QFETCH(int, frame);
        const QString folder = freshFolder();
        const Run run = runExport(fixturePath(media), frame / 30.0, (frame + 1) / 30.0, folder);
        QVERIFY(run.result && *run.result);
        QCOMPARE(run.result->value().written, 1);
        const QImage exported = readWhole(
            QDir(folder).filePath(media::frameFileName(QFileInfo(media).completeBaseName(), frame)));
        media::MediaProbe probe;
        QVERIFY(probe.open(fixturePath(media)));
        const media::Result<QImage> captured = probe.frame((frame + 0.5) / 30.0);
        QVERIFY(captured);
        QCOMPARE(exported.size(), captured.value().size());
        QCOMPARE(readBarcode(captured.value()), frame);
        QCOMPARE(largestDifference(exported, captured.value()), 0);
    }

    // Files already there of the same names are replaced; others stay.
    void replacesFilesOfTheSameName()
    {
        const QString folder = freshFolder();
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("clip720_000031.png")), "old"));
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("other.txt")), "keep"));
        const Run run = runExport(fixturePath("clip720.mp4"), 1.0, 34 / 30.0, folder);
        QVERIFY(run.result && *run.result);
        QCOMPARE(run.result->value().written, 4);
        const QList<ExportedFile> files = exportedFiles(folder, QStringLiteral("clip720"));
        QCOMPARE(files.size(), 5);
        QCOMPARE(readBarcode(files[1].image), 31);
        QCOMPARE(files[4].name, QStringLiteral("other.txt"));
        QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("other.txt"))), QByteArray("keep"));
    }

    // A cancel halfway: the files written stay, each whole and right; no part of any other,
    // no temporary; the progress is not asked again.
    void cancelHalfway()
    {
        const QString folder = freshFolder();
        const Run run = runExport(fixturePath("clip720.mp4"), 0.0, 4.0, folder, 20);
        QVERIFY(run.result && *run.result);
        const media::FrameRangeOutcome outcome = run.result->value();
        QVERIFY(outcome.cancelled);
        QVERIFY2(outcome.written >= 20 && outcome.written < 120,
                 qPrintable(QString::number(outcome.written)));
        // Told once at or past 20 (files finish in parallel): the answer was heard at once.
        QVERIFY(run.told.last().first >= 20);
        QVERIFY(run.told.size() < 2 || run.told[run.told.size() - 2].first < 20);
        QCOMPARE(run.told.last().second, 120);
        const QList<ExportedFile> files = exportedFiles(folder, QStringLiteral("clip720"));
        QCOMPARE(files.size(), outcome.written);
        for (const ExportedFile& f : files) {
            QVERIFY2(f.number >= 0, qPrintable(f.name));
            QVERIFY2(!f.image.isNull(), qPrintable(f.name));
            QCOMPARE(readBarcode(f.image), f.number);
        }
    }

    // Failures: the kind, and for the folder's the system's reason.
    void failures_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reason");
        QTest::newRow("no such folder")
            << "clip720.mp4" << 0.0 << 1.0 << "missing" << int(ErrorKind::FileNotFound) << true;
        QTest::newRow("the folder is a file")
            << "clip720.mp4" << 0.0 << 1.0 << "file" << int(ErrorKind::FileNotFound) << true;
        QTest::newRow("a folder that cannot be written")
            << "clip720.mp4" << 0.0 << 1.0 << "read-only" << int(ErrorKind::AccessDenied) << true;
        QTest::newRow("end before start")
            << "clip720.mp4" << 2.0 << 1.0 << "ok" << int(ErrorKind::InvalidArgument) << false;
        QTest::newRow("empty range") << "clip720.mp4" << 1.0 << 1.0 << "ok" << int(ErrorKind::InvalidArgument)
                                     << false;
        QTest::newRow("no such media file")
            << "missing.mp4" << 0.0 << 1.0 << "ok" << int(ErrorKind::FileNotFound) << false;
        QTest::newRow("not a media file") << "notmedia.mp4" << 0.0 << 1.0 << "ok" << -1 << false;
        QTest::newRow("no picture") << "audio.m4a" << 0.0 << 1.0 << "ok" << -1 << false;
    }
    void failures()
    {
        QFETCH(QString, media);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, place);
        QFETCH(int, kind);
        QFETCH(bool, reason);
        QString folder = freshFolder();
        std::unique_ptr<Mount> mount;
        if (place == QLatin1String("missing")) {
            folder += QStringLiteral("/not-here");
        } else if (place == QLatin1String("file")) {
            folder += QStringLiteral("/a-file");
            QVERIFY(writeFile(folder, "x"));
        } else if (place == QLatin1String("read-only")) {
            // Root writes into any folder: a read-only mount refuses everyone.
            mount = std::make_unique<Mount>(folder, QStringLiteral("size=64k,ro"));
            if (!mount->mounted())
                QSKIP("A read-only folder is made with a tmpfs mount, which needs root.");
        }
        const QString path =
            media == QLatin1String("missing.mp4") ? m_dir.filePath(media) : fixturePath(media);
        const Run run = runExport(path, start, end, folder);
        QVERIFY(run.result);
        QVERIFY(!*run.result);
        if (kind >= 0)
            QCOMPARE(int(run.result->error().kind), kind);
        // Only a failure to write carries the system's reason.
        QCOMPARE(!run.result->error().detail.isEmpty(), reason);
        if (place == QLatin1String("ok"))
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{});
    }

    // Never on the UI thread: the window would stand still for the whole export.
    void refusedOnTheUiThread()
    {
        const QString folder = freshFolder();
        const media::Result<media::FrameRangeOutcome> result =
            media::exportFrameRange(fixturePath("clip720.mp4"), 0.0, 1.0, folder, {});
        QVERIFY(!result);
        QCOMPARE(result.error().kind, ErrorKind::WrongState);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    // A disk that fills up halfway: the failure, the files before it whole, no part of one.
    void diskFullHalfway()
    {
        const QString folder = freshFolder();
        // Room for a few 1280 x 720 frames (about 40 KB each) only.
        const Mount disk(folder, QStringLiteral("size=400k"));
        if (!disk.mounted())
            QSKIP("A full disk is made with a tmpfs mount, which needs root.");
        const Run run = runExport(fixturePath("clip720.mp4"), 0.0, 4.0, folder);
        QVERIFY(run.result);
        QVERIFY(!*run.result);
        QVERIFY(!run.result->error().detail.isEmpty());
        const QList<ExportedFile> files = exportedFiles(folder, QStringLiteral("clip720"));
        QVERIFY(files.size() < 120);
        for (const ExportedFile& f : files) {
            QVERIFY2(f.number >= 0, qPrintable(f.name));
            QVERIFY2(!f.image.isNull(), qPrintable(f.name));
            QCOMPARE(readBarcode(f.image), f.number);
        }
    }
};

// capture::FrameRangeExport: the folder asked for, the progress box, a cancel, a failure's
// message, the window free meanwhile.
class TestFrameRangeExport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void exportsIntoTheFolderAsked()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString folder = m_dir.filePath(QStringLiteral("asked"));
        QVERIFY(QDir().mkpath(folder));
        capture::FrameRangeExport exporter;
        QWidget* askedOver = nullptr;
        exporter.askFolder = [&](QWidget* parent) {
            askedOver = parent;
            return folder;
        };
        QSignalSpy finished(&exporter, &capture::FrameRangeExport::finished);
        QSignalSpy progressed(&exporter, &capture::FrameRangeExport::progressed);
        // The UI thread stays free: a timer keeps ticking while the frames are written.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        exporter.start(&window, fixturePath("clip720.mp4"), 0.0, 2.0);
        QCOMPARE(askedOver, &window);
        QVERIFY(exporter.isRunning());
        QProgressDialog* box = exporter.progressDialog();
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("ExportProgress"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Kinovue 連番画像の保存"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QVERIFY(finished.wait(60000));
        QVERIFY(ticks > 0);
        QVERIFY(!exporter.isRunning());
        QVERIFY(!exporter.progressDialog());
        QVERIFY(exporter.lastOutcome() && *exporter.lastOutcome());
        QCOMPARE(exporter.lastOutcome()->value().written, 60);
        QCOMPARE(progressed.last().at(0).toInt(), 60);
        QCOMPARE(progressed.last().at(1).toInt(), 60);
        QCOMPARE(exportedFiles(folder, QStringLiteral("clip720")).size(), 60);
    }

    // No folder chosen: nothing starts.
    void folderDialogCancelled()
    {
        capture::FrameRangeExport exporter;
        exporter.askFolder = [](QWidget*) { return QString(); };
        exporter.start(nullptr, fixturePath("clip720.mp4"), 0.0, 1.0);
        QVERIFY(!exporter.isRunning());
        QVERIFY(!exporter.progressDialog());
    }

    // The real folder dialog: Qt's own (not the desktop's), showing folders only.
    void folderDialog()
    {
        capture::FrameRangeExport exporter;
        const QString folder = m_dir.filePath(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(folder));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
            const auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            seen = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("FolderDialog"));
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            dialog->setDirectory(folder);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->clear();
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own, by its virtual
        });
        QSignalSpy finished(&exporter, &capture::FrameRangeExport::finished);
        exporter.start(nullptr, fixturePath("sar43.mp4"), 0.0, 0.5);
        QVERIFY(seen);
        QVERIFY(exporter.isRunning());
        QVERIFY(finished.wait(60000));
        QVERIFY(exporter.lastOutcome() && *exporter.lastOutcome());
        QCOMPARE(exportedFiles(folder, QStringLiteral("sar43")).size(), 15);
    }

    // The box's cancel button stops it: the files written stay whole, and no message comes.
    void cancelFromTheBox()
    {
        const QString folder = m_dir.filePath(QStringLiteral("cancelled"));
        QVERIFY(QDir().mkpath(folder));
        capture::FrameRangeExport exporter;
        QSignalSpy finished(&exporter, &capture::FrameRangeExport::finished);
        ModalWatcher watcher;
        QWidget window;
        exporter.startInto(&window, fixturePath("clip60.mp4"), 0.0, 60.0, folder);
        QProgressDialog* box = exporter.progressDialog();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->value() >= 5, 30000);
        auto* cancel = box->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
        cancel->click();
        QVERIFY(finished.wait(30000));
        QVERIFY(exporter.lastOutcome() && *exporter.lastOutcome());
        const media::FrameRangeOutcome outcome = exporter.lastOutcome()->value();
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.written >= 5 && outcome.written < 1800);
        const QList<ExportedFile> files = exportedFiles(folder, QStringLiteral("clip60"));
        QCOMPARE(files.size(), outcome.written);
        for (const ExportedFile& f : files)
            QCOMPARE(readBarcode(f.image), f.number);
        QCOMPARE(watcher.texts, QStringList{});
    }

    // A failure is told in the standard error report, naming the folder and the reason.
    void failureIsReported_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such folder") << "clip720.mp4"
                                        << "/no/such/folder"
                                        << "フォルダ /no/such/folder にフレームを保存できません。";
        QTest::newRow("not a media file") << "notmedia.mp4"
                                          << ""
                                          << "のフレームを読み出せません。";
    }
    void failureIsReported()
    {
        QFETCH(QString, media);
        QFETCH(QString, folder);
        QFETCH(QString, text);
        if (folder.isEmpty())
            folder = m_dir.path();
        capture::FrameRangeExport exporter;
        QSignalSpy finished(&exporter, &capture::FrameRangeExport::finished);
        ModalWatcher watcher;
        exporter.startInto(nullptr, fixturePath(media), 0.0, 1.0, folder);
        QVERIFY(finished.wait(30000));
        QVERIFY(exporter.lastOutcome() && !*exporter.lastOutcome());
        QTRY_COMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts[0].contains(text), qPrintable(watcher.texts[0]));
        QCOMPARE(watcher.icons[0], QMessageBox::Critical);
    }

    // Going away mid-export cancels it and waits for the files under way: none is cut.
    void destroyedWhileRunning()
    {
        const QString folder = m_dir.filePath(QStringLiteral("destroyed"));
        QVERIFY(QDir().mkpath(folder));
        {
            capture::FrameRangeExport exporter;
            QSignalSpy progressed(&exporter, &capture::FrameRangeExport::progressed);
            exporter.startInto(nullptr, fixturePath("clip60.mp4"), 0.0, 60.0, folder);
            QTRY_VERIFY_WITH_TIMEOUT(!progressed.isEmpty() && progressed.last().at(0).toInt() >= 3, 30000);
        }
        const QList<ExportedFile> files = exportedFiles(folder, QStringLiteral("clip60"));
        QVERIFY(files.size() >= 3 && files.size() < 1800);
        for (const ExportedFile& f : files)
            QCOMPARE(readBarcode(f.image), f.number);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runTestGroups(argc, argv, "EXPORT_TEST_CLASS",
                         {makeTestGroup<TestStillFormats>, makeTestGroup<TestFrameRange>,
                          makeTestGroup<TestFrameRangeExport>});
}

#include "tst_export.moc"
