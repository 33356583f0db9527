// The capture window: layout and image area, placement, save and copy at both sizes, the
// capture button and the capture-mode menus of the main window.
#include "capturetest.h"
#include "modalwatcher.h"
#include "windowtest.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Size and "BM" mark of a BMP file as written.
struct BmpFile
{
    // Stays the invalid default QSize when the file cannot be opened or decoded, so it equals no
    // expected size.
    QSize size;
    bool bm = false;
    // The number read from the picture's barcode; -1 also stands for a file that was not decoded.
    int frame = -1;
};

// Failures are not reported here but show in the fields left at their defaults, which the callers
// compare.
BmpFile readBmp(const QString& path)
{
    QFile f(path);
    BmpFile out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    out.bm = bytes.startsWith("BM");
    QImage image;
    // Naming the format keeps Qt from recognising another one, so a PNG saved under a .bmp name
    // does not count as a bitmap.
    if (image.loadFromData(bytes, "BMP")) {
        out.size = image.size();
        out.frame = readBarcode(image);
    }
    return out;
}

// Every entry of a folder (hidden ones too) with its bytes; a folder reads as "<folder>".
QMap<QString, QByteArray> folderContents(const QString& path)
{
    // The map is sorted by name, so two snapshots compare equal whatever order the directory was
    // listed in.
    QMap<QString, QByteArray> out;
    const QDir dir(path);
    // Hidden and system entries are included so that a temporary file left behind under a dot name
    // is noticed.
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(entry.absoluteFilePath());
        if (entry.isDir())
            out[entry.fileName()] = "<folder>";
        else
            out[entry.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

// A small tmpfs of the test's own, unmounted when it goes: a full disk or a read-only folder
// without touching the machine's. Mounting needs root.
class ScratchMount
{
public:
    // A failed mount is kept in m_mounted instead of failing the test, so that the caller can skip
    // where it has no root rights.
    explicit ScratchMount(const QString& path) : m_path(path)
    {
        // mount needs an existing directory to mount on.
        QDir().mkpath(path);
        m_mounted = mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=64k,mode=0755"), QStringLiteral("tmpfs"), path});
    }
    ~ScratchMount()
    {
        // Without a successful mount there is nothing of ours at the path to unmount.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    // A copy would unmount the same path a second time when it goes.
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return m_mounted; }
    // Remounting keeps the files already there, so the old file can be written first and the
    // folder locked afterwards.
    bool makeReadOnly() { return mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), m_path}); }

private:
    // False when the program does not start, takes over 10 s, crashes or returns an error. The
    // exit status is checked before the exit code because the code means nothing after a crash.
    static bool mount(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("mount"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QString m_path;
    bool m_mounted = false;
};

// A picture with its pixels all different, as a grabbed frame would be.
QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 5, (x + y) * 3));
    return image;
}

} // namespace

// init() gives each case a new controller with its window, so pictures, status lines and the
// askFileName hook do not carry over. m_dir is shared by the cases, which is why the table-driven
// ones build the data tag into their file or folder names.
class TestCaptureWindow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<capture::CaptureController> m_capture;
    // Borrowed from m_capture and fetched anew in init(); it must not be used once cleanup() has
    // reset the controller.
    CaptureWindow* m_form = nullptr;
    QTemporaryDir m_dir;

    // The capture window holding frame 30 of the barcode clip.
    void grab()
    {
        // Set explicitly so that the cases do not depend on the controller's starting mode. In the
        // modeMenus() table 0 goes with the caption VMR9.
        m_capture->setMode(capture::Mode(0));
        // The clip has 30 frames a second, so 1.0 s is the frame with barcode 30. A failing check
        // here returns from grab() alone; the calling test goes on and usually fails at its own
        // comparisons.
        QVERIFY(m_capture->captureFrame(fixturePath("clip720.mp4"), 1.0));
        QCOMPARE(m_form->Image1->picture().size(), QSize(1280, 720));
    }

private Q_SLOTS:
    void init()
    {
        m_capture = std::make_unique<capture::CaptureController>(nullptr);
        m_form = m_capture->captureWindow();
    }
    void cleanup() { m_capture.reset(); }

    void designedWindow()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Kinovue キャプチャ画像"));
        QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        const QStringList captions{"保存", "コピー", "原寸大保存", "原寸大コピー"};
        // The buttons are looked up by object name, in the same order as the captions above; the
        // two lists must be changed together.
        const char* names[] = {"Button_SaveAs", "Button_Copy", "btnGenSave", "btnGenCopy"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_form->findChild<QPushButton*>(names[i])->text(), captions[i]);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // The designed client size leaves a 320 x 193 image area.
        QCOMPARE(m_form->size(), QSize(320, 253));
        // The buttons and the status bar take 60 pixels of the height: 253 - 60 = 193 here, and
        // 300 - 60 = 240 after the resize below.
        QCOMPARE(m_form->areaSize(), QSize(320, 193));
        m_form->resize(400, 300);
        // Retried because the layout of a visible window may follow the resize only once events
        // are processed.
        QTRY_COMPARE(m_form->areaSize(), QSize(400, 240));
        // The close box only hides: picture and status stay.
        m_form->showStatus(QStringLiteral("キャプチャ完了 "));
        m_form->close();
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->StatusBar1->currentMessage(), QStringLiteral("キャプチャ完了 "));
    }

    // Save at window size and at full size; cancelling writes nothing.
    void save_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("fullSize");
        QTest::addColumn<QSize>("written");
        // The image area is 320 x 193, and the 1280 x 720 frame fits it at 320 x 180: the written
        // file has the size of the fitted picture, without the margins.
        QTest::newRow("window size, designed window") << QSize(320, 253) << false << QSize(320, 180);
        QTest::newRow("window size follows a resize") << QSize(400, 300) << false << QSize(400, 225);
        // The area is 300 x 340, so the width limits: 300 x 720 / 1280 = 168.75, rounded to 169.
        QTest::newRow("window size, narrow window") << QSize(300, 400) << false << QSize(300, 169);
        QTest::newRow("full size, whatever the window") << QSize(400, 300) << true << QSize(1280, 720);
    }
    void save()
    {
        QFETCH(QSize, window);
        QFETCH(bool, fullSize);
        QFETCH(QSize, written);
        grab();
        m_form->resize(window);
        // The window-size save depends on the current image area, so the resize has to be through
        // before the click.
        QTRY_COMPARE(m_form->size(), window);
        const QString path = m_dir.filePath(QStringLiteral("shot-%1.bmp").arg(QTest::currentDataTag()));
        // The hook stands in for the save dialog, which would otherwise block the test. It refers
        // to the local path, which is fine because click() calls it before returning.
        m_form->askFileName = [&](CaptureWindow*) { return path; };
        (fullSize ? m_form->btnGenSave : m_form->Button_SaveAs)->click();
        const BmpFile bmp = readBmp(path);
        QVERIFY(bmp.bm);
        QCOMPARE(bmp.size, written);
        // The barcode is still readable after scaling, which shows that the file holds the grabbed
        // frame and not just a picture of the right size.
        QCOMPARE(bmp.frame, 30);

        const QString cancelled = m_dir.filePath(QStringLiteral("cancelled.bmp"));
        // An empty name is what the hook returns for a cancelled dialog.
        m_form->askFileName = [](CaptureWindow*) { return QString(); };
        (fullSize ? m_form->btnGenSave : m_form->Button_SaveAs)->click();
        QVERIFY(!QFile::exists(cancelled));
    }

    // The real save dialog: its first filter, the one chosen, reads "BMP (*.bmp)" and lists
    // bitmaps whatever the case of their extension, and a name typed without one gets ".bmp".
    void saveDialog()
    {
        grab();
        QTemporaryDir dir;
        // Two bitmaps with extensions of different case, which the filter must list, and one file
        // it must leave out.
        for (const char* name : {"a.bmp", "B.BMP", "c.png"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFileDialog* dialog = m_form->SaveDialog1;
        dialog->setDirectory(dir.path());
        QStringList filters;
        QStringList listed;
        // Queued before the click because click() does not return until the dialog closes; the
        // timer then fires inside the dialog's loop. The locals captured by reference outlive that
        // loop.
        QTimer::singleShot(0, m_form, [&] {
            // Whatever happens here, the dialog's own loop must end.
            const auto closer = qScopeGuard([dialog] {
                // After a successful run Return has already closed the dialog. If a check below
                // fails, it returns from the lambda alone, and without this reject() the click
                // would never come back.
                if (dialog->isVisible())
                    dialog->reject();
            });
            QTRY_VERIFY(dialog->isVisible());
            // These are the object names inside Qt's own file dialog; a native dialog would not
            // have these widgets.
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(combo && view && name);
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
            const auto names = [view] {
                QStringList out;
                // Asked for again on each call, since the rows and the root may change while the
                // dialog is still reading the folder.
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row)
                    out << view->model()->index(row, 0, root).data().toString();
                // QString sorts by character code, capitals first, hence B.BMP before a.bmp in the
                // expected list.
                out.sort();
                return out;
            };
            // The file model reads the folder in the background, so the list may be empty or
            // partial at first.
            QTRY_COMPARE(names(), (QStringList{"B.BMP", "a.bmp"}));
            listed = names();
            name->setText(QStringLiteral("shot"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        m_form->btnGenSave->click();
        // The results are checked out here as well: had the lambda not run or stopped early, these
        // lists would be incomplete and the test would fail. value(0) gives an empty string for an
        // empty list.
        QCOMPARE(filters.value(0), QStringLiteral("BMP (*.bmp)"));
        QCOMPARE(listed, (QStringList{"B.BMP", "a.bmp"}));
        // Only "shot" was typed, so finding the file under this name shows that the extension was
        // added.
        const BmpFile bmp = readBmp(dir.filePath(QStringLiteral("shot.bmp")));
        QVERIFY(bmp.bm);
        QCOMPARE(bmp.frame, 30);
    }

    // A file that cannot be written goes to the standard error report; nothing else changes.
    void saveFailureIsReported()
    {
        grab();
        // The parent folder is never created, so the file cannot be opened for writing.
        const QString path = m_dir.filePath(QStringLiteral("no-such-folder/shot.bmp"));
        m_form->askFileName = [&](CaptureWindow*) { return path; };
        // In place before the click, because the report comes up while the click is being handled.
        ModalWatcher watcher;
        // A known text to start from, so that a save that touched the status line would be
        // noticed.
        m_form->StatusBar1->showMessage(QStringLiteral("キャプチャ完了 "));
        m_form->btnGenSave->click();
        // Checked first because the lines below index the first entry.
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY(watcher.texts[0].contains(path));
        QCOMPARE(watcher.icons[0], QMessageBox::Critical);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(m_form->StatusBar1->currentMessage(), QStringLiteral("キャプチャ完了 "));
        QCOMPARE(readBarcode(m_form->Image1->picture()), 30);
    }

    // A save that fails at any step leaves the folder as it was (the old file whole, no cut
    // file, no temporary) and tells the user which step failed.
    void saveFailureLeavesNothing_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QSize>("picture");
        // Chooses the message expected: true for "cannot write to the file", where the failure
        // comes with the data, false for "cannot create the file".
        QTest::addColumn<bool>("created");
        QTest::newRow("no such folder") << "missing" << QSize(64, 40) << false;
        QTest::newRow("the name is a folder's") << "folder" << QSize(64, 40) << false;
        QTest::newRow("read-only folder") << "read-only" << QSize(64, 40) << false;
        // Less than Qt's write buffer: the bytes only reach the disk when the file is closed.
        QTest::newRow("full disk, small picture") << "full" << QSize(64, 40) << true;
        // At 24 bits a pixel this is 2764800 bytes, far beyond the whole disk, so writing fails
        // long before the close. The 64 x 40 picture takes 7680 bytes and a header, still more
        // than the page left free.
        QTest::newRow("full disk, full-size frame") << "full" << QSize(1280, 720) << true;
    }
    void saveFailureLeavesNothing()
    {
        QFETCH(QString, place);
        QFETCH(QSize, picture);
        QFETCH(bool, created);
        const QString folder = m_dir.filePath(QStringLiteral("save-%1").arg(QTest::currentDataTag()));
        // Declared at this level so that the mount lasts for the whole test and is undone on every
        // way out, a failed check or a skip included, before m_dir removes its folders.
        std::unique_ptr<ScratchMount> mount;
        if (place == QLatin1String("read-only") || place == QLatin1String("full")) {
            mount = std::make_unique<ScratchMount>(folder);
            if (!mount->mounted())
                QSKIP("A full disk and a read-only folder are made with a tmpfs mount, which needs root.");
        } else if (place != QLatin1String("missing")) {
            QVERIFY(QDir().mkpath(folder));
        }
        const QString path = folder + QStringLiteral("/shot.bmp");
        if (place == QLatin1String("folder")) {
            // A folder takes the very name the picture is to be saved under.
            QVERIFY(QDir().mkpath(path));
        } else if (place != QLatin1String("missing")) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old file's known contents let the comparison at the end tell an untouched file
            // from one that was cut or replaced.
            QVERIFY(old.write(QByteArray(1000, 'o')) == 1000);
        }
        if (place == QLatin1String("read-only")) {
            // Only now, as the old file could not be written into a read-only folder.
            QVERIFY(mount->makeReadOnly());
        } else if (place == QLatin1String("full")) {
            // Leave one page free: too little for either picture.
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // Measured after the old file is in place, so its space is already counted as used.
            const qint64 room = QStorageInfo(folder).bytesAvailable() - 4096;
            QVERIFY(filler.write(QByteArray(room, 'f')) == room);
            // Closing flushes QFile's buffer; before that, part of the filler may not have reached
            // the disk and the free space would read too high.
            filler.close();
            // A new QStorageInfo is built because an existing one keeps the values it read first.
            QVERIFY(QStorageInfo(folder).bytesAvailable() <= 4096);
        }
        // Taken last, with the old file and the filler in place, so that any difference later
        // comes from the save.
        const QMap<QString, QByteArray> before = folderContents(folder);

        // Set directly instead of grabbed, since the table needs a picture smaller than a frame of
        // the clip.
        m_form->setPicture(testPicture(picture));
        const QImage shown = m_form->Image1->picture();
        m_form->StatusBar1->showMessage(QStringLiteral("キャプチャ完了 "));
        m_form->askFileName = [&](CaptureWindow*) { return path; };
        ModalWatcher watcher;
        m_form->btnGenSave->click();

        QCOMPARE(watcher.texts.size(), 1);
        // Just the start of the message is fixed; the reason after it comes from the system and
        // varies, so the test below asks only that there is more text.
        const QString expected = created ? QStringLiteral("ファイル %1 に書き込めません。").arg(path)
                                         : QStringLiteral("ファイル %1 を作成できません。").arg(path);
        QVERIFY2(watcher.texts[0].startsWith(expected), qPrintable(watcher.texts[0]));
        QVERIFY2(watcher.texts[0].size() > expected.size(), "the system's reason follows");
        QCOMPARE(watcher.icons[0], QMessageBox::Critical);
        const QMap<QString, QByteArray> after = folderContents(folder);
        // The names are compared first, so that a leftover or missing file is reported as such
        // before the contents are compared.
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
        QCOMPARE(m_form->StatusBar1->currentMessage(), QStringLiteral("キャプチャ完了 "));
        QCOMPARE(m_form->Image1->picture(), shown);
    }

    void copy_data()
    {
        QTest::addColumn<bool>("fullSize");
        QTest::addColumn<QSize>("copied");
        QTest::newRow("window size") << false << QSize(320, 180);
        QTest::newRow("full size") << true << QSize(1280, 720);
    }
    void copy()
    {
        QFETCH(bool, fullSize);
        QFETCH(QSize, copied);
        grab();
        // Gives the 320 x 193 image area in which the window-size copy becomes 320 x 180.
        m_form->resize(320, 253);
        // Emptied first so that an image left by an earlier row cannot pass for this copy.
        QGuiApplication::clipboard()->clear();
        ModalWatcher watcher;
        (fullSize ? m_form->btnGenCopy : m_form->Button_Copy)->click();
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), copied);
        QCOMPARE(readBarcode(image), 30);
        // Comparing the whole list also proves that exactly one message box appeared.
        QCOMPARE(watcher.texts,
                 QStringList{QStringLiteral("キャプチャー画像をクリップボードへコピーしました")});
        QCOMPARE(watcher.captions, QStringList{QStringLiteral("Kinovue")});
        QCOMPARE(watcher.icons.value(0), QMessageBox::Information);
    }

    // Before any frame the commands have nothing to act on.
    void commandsWithoutFrame()
    {
        bool asked = false;
        m_form->askFileName = [&](CaptureWindow*) {
            asked = true;
            return QString();
        };
        ModalWatcher watcher;
        // Saving would call the hook and copying would bring up its confirmation, so the two
        // checks below cover both kinds of button.
        for (QPushButton* b :
             {m_form->Button_SaveAs, m_form->Button_Copy, m_form->btnGenSave, m_form->btnGenCopy})
            b->click();
        QVERIFY(!asked);
        QVERIFY(watcher.texts.isEmpty());
    }

    // The capture button grabs the playing file's frame at the playing position, into a window
    // placed at the main window's corner.
    void captureButtonGrabsPlayingPosition()
    {
        WindowFixture fx;
        auto w = fx.create({fixturePath("clip720.mp4")});
        // Stopped before seeking so that the position stays at 2.0 s until the grab; at 30 frames
        // a second that is frame 60.
        w->stop();
        w->player().seek(2.0);
        w->move(40, 30);
        w->controls().captureAction->trigger();
        // The main window has a capture controller of its own; m_form from init() belongs to
        // another one and would show nothing here.
        const CaptureWindow* form = w->captureController().captureWindow();
        QVERIFY(form->isVisible());
        QCOMPARE(form->pos(), w->pos());
        QCOMPARE(readBarcode(form->Image1->picture()), 60);
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("キャプチャ完了 "));
    }

    void captureButtonWithoutFile()
    {
        WindowFixture fx;
        auto w = fx.create();
        w->controls().captureAction->trigger();
        const CaptureWindow* form = w->captureController().captureWindow();
        // With no file open the button does nothing at all: no window comes up, not even to report
        // a failure.
        QVERIFY(!form->isVisible());
        QVERIFY(form->StatusBar1->currentMessage().isEmpty());
    }

    // Either menu sets the mode; the captions always come from the tool bar's menu.
    void modeMenus_data()
    {
        // The object name of the menu action, by which modeMenus() finds it in the main window.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("contextMenu");
        QTest::newRow("tool bar VIDEO") << "pmVideo" << 2 << "VIDEO" << false;
        QTest::newRow("tool bar MEDIA") << "pmMedia" << 3 << "MEDIA" << false;
        QTest::newRow("tool bar VMR7") << "pmVMR7" << 1 << "VMR7" << false;
        QTest::newRow("context VIDEO") << "pmSubSeleBideo" << 2 << "VIDEO" << true;
        QTest::newRow("context MEDIA") << "pmSubSeleMedia" << 3 << "MEDIA" << true;
        QTest::newRow("context VMR9") << "pmSubSeleVMR9" << 0 << "VMR9" << true;
    }
    void modeMenus()
    {
        QFETCH(QString, item);
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(bool, contextMenu);
        WindowFixture fx;
        auto w = fx.create();
        QCOMPARE(w->captureController().mode(), capture::Mode::Vmr9);
        QCOMPARE(w->controls().captureModeButton->text(), QStringLiteral("VMR9"));
        // The window starts in VMR9, so choosing it at once would pass even if the menu item did
        // nothing. Another mode is set first to make the change visible.
        if (mode == 0)
            w->controls().mediaDetectorModeItem->trigger();
        w->findChild<QAction*>(item)->trigger();
        QCOMPARE(w->captureController().mode(), capture::Mode(mode));
        QCOMPARE(w->controls().captureModeButton->text(), caption);
        // A choice in the context menu also becomes that submenu's title; one made in the tool bar
        // leaves the designed title, although the button's caption changes in both cases.
        if (contextMenu)
            QCOMPARE(w->controls().contextCaptureModeMenu->title(), caption);
        else
            QCOMPARE(w->controls().contextCaptureModeMenu->title(), QStringLiteral("画像キャプチャー形式"));
    }
};

std::unique_ptr<QObject> makeCaptureWindowTest()
{
    return std::make_unique<TestCaptureWindow>();
}

#include "tst_capturewindow.moc"
