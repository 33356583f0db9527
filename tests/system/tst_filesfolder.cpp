// Where the settings and list files go: the executable's folder when files can be created there,
// else the user's configuration folder; the probe leaves nothing behind.
#include "faults.h"
#include "platform/system/filesfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Sets XDG_CONFIG_HOME, HOME and real directory permissions, asks for the folder, and compares the
// answer only after the old values are back. That order matters because a failing QCOMPARE returns
// from the function at once, and the changed environment would otherwise reach the next row. Qt
// Test runs each test once per row of its _data function.
class TestFilesFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userFolderFollowsTheBaseDirectoryRules_data()
    {
        QTest::addColumn<QByteArray>("xdgConfigHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expected");
        // The base ends in a slash here, and the result must still have a single one: "/srv/cfg/"
        // gives "/srv/cfg/kinovue/".
        QTest::newRow("XDG_CONFIG_HOME")
            << QByteArray("/srv/cfg/") << QByteArray("/home/u") << QStringLiteral("/srv/cfg/kinovue/");
        // The null value goes through qputenv, which on Unix leaves the variable set but empty.
        QTest::newRow("unset: ~/.config")
            << QByteArray() << QByteArray("/home/u") << QStringLiteral("/home/u/.config/kinovue/");
        QTest::newRow("relative is ignored")
            << QByteArray("cfg") << QByteArray("/home/u") << QStringLiteral("/home/u/.config/kinovue/");
    }
    void userFolderFollowsTheBaseDirectoryRules()
    {
        QFETCH(QByteArray, xdgConfigHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, expected);
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
        qputenv("HOME", home);
        const QString folder = sys::userFilesFolder();
        qputenv("XDG_CONFIG_HOME", oldXdg);
        qputenv("HOME", oldHome);
        QCOMPARE(folder, expected);
    }

    void executableFolderOnlyWhenWritable_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable folder") << true;
        QTest::newRow("read-only folder") << false;
    }
    void executableFolderOnlyWhenWritable()
    {
        QFETCH(bool, writable);
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("bin")));
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        // Puts the fallback under the temporary root too, so the real configuration folder is not
        // touched.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        QString folder;
        bool canCreate = false;
        {
            // Root ignores file modes unless it gives up that right, as tests/robust does.
            std::optional<FileModesEnforced> modes;
            if (!writable) {
                // Read and search rights without write: the folder can be entered and listed, but
                // nothing can be created in it. The mode is changed before the right to ignore
                // modes is given up.
                QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
                modes.emplace();
            }
            canCreate = sys::canCreateFilesIn(bin);
            folder = sys::filesFolder(bin);
        }
        // By now the block has ended and modes with it. Without write access a file left in bin
        // could not be deleted along with the root.
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", oldXdg);
        QCOMPARE(canCreate, writable);
        // The probe leaves nothing in the folder.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        const QString user = root.filePath(QStringLiteral("config/kinovue/"));
        QCOMPARE(folder, writable ? bin + QLatin1Char('/') : user);
        // The fallback folder is created by the call that chooses it, and must not appear when bin
        // was good enough.
        QCOMPARE(QFileInfo::exists(user), !writable);
        if (!writable)
            QCOMPARE(QFileInfo(user).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
};

QTEST_GUILESS_MAIN(TestFilesFolder)
#include "tst_filesfolder.moc"
