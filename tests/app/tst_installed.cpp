// An installed copy run by an ordinary user: the settings and list files stay beside a copy in a
// folder the user can write, and go to $XDG_CONFIG_HOME/kinovue/ when the executable's folder is
// read-only to the user (as after `cmake --install` to a system prefix). The real executable runs
// as the user nobody, so file modes hold as they do for anybody.
#include "fixtures.h"
#include "platform/system/profilefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString WindowClass = QStringLiteral("TForm0123456789");

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A prefix as an installation makes it, and a home for the user who runs the copy:
//   bin/kinovue   the executable (the folder owned by root, or by the user when `userOwnsBin`)
//   media/        a clip to open
//   home/         HOME;  config/  XDG_CONFIG_HOME (empty);  run/  XDG_RUNTIME_DIR
class InstalledCopy
{
public:
    explicit InstalledCopy(bool userOwnsBin)
    {
        const passwd* user = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!user || !nogroup || !m_root.isValid())
            return;
        m_uid = user->pw_uid;
        m_gid = nogroup->gr_gid;
        const QDir root(m_root.path());
        bool ok = ::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0;
        for (const char* name : {"bin", "media", "home", "config", "run"})
            ok = ok && root.mkdir(QString::fromLatin1(name));
        ok = ok && QFile::copy(QStringLiteral(KINOVUE_EXE), binPath("kinovue")) &&
             QFile::copy(fixturePath(QStringLiteral("long200.mp4")), mediaPath());
        for (const char* name : {"home", "config", "run"})
            ok = ok && give(root.filePath(QString::fromLatin1(name)), 0700);
        if (userOwnsBin)
            ok = ok && give(root.filePath(QStringLiteral("bin")), 0755);
        m_ok = ok;
    }
    ~InstalledCopy()
    {
        for (auto& p : m_players) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    bool isValid() const { return m_ok; }
    QString binPath(const QString& name) const { return m_root.filePath(QStringLiteral("bin/") + name); }
    QString mediaPath() const { return m_root.filePath(QStringLiteral("media/long200.mp4")); }
    QString userFolder() const { return m_root.filePath(QStringLiteral("config/kinovue")); }

    // Starts the copy as the user, with the given arguments.
    QProcess* start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral("setpriv"), asUser(binPath(QStringLiteral("kinovue")), args));
        p->waitForStarted();
        m_players.push_back(std::move(p));
        return m_players.back().get();
    }

    // Closes the user's window the way a second start does, as that user; the answer is the
    // helper's word: "closed", "refused" or "none".
    QString close()
    {
        QProcess helper;
        helper.setProcessEnvironment(environment());
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral("setpriv"),
                     asUser(QStringLiteral(SYS_HELPER_PATH), {"close", WindowClass}));
        if (!helper.waitForFinished(90000))
            return QStringLiteral("hung");
        return QString::fromLatin1(helper.readAllStandardOutput()).trimmed();
    }

private:
    bool give(const QString& path, mode_t mode) const
    {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), m_uid, m_gid) == 0 && ::chmod(native.constData(), mode) == 0;
    }

    QStringList asUser(const QString& program, const QStringList& args) const
    {
        return QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
               args;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The test's sound server belongs to root; the user has none (the clip has no sound).
        env.insert(QStringLiteral("PULSE_SERVER"), m_root.filePath(QStringLiteral("run/no-server")));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

    QTemporaryDir m_root;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_ok = false;
    std::vector<std::unique_ptr<QProcess>> m_players;
};

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesGoWhereTheUserCanWrite_data()
    {
        QTest::addColumn<bool>("userOwnsBin");
        QTest::newRow("copy in a writable folder keeps its files beside itself") << true;
        QTest::newRow("read-only folder uses XDG_CONFIG_HOME/kinovue") << false;
    }
    void filesGoWhereTheUserCanWrite()
    {
        QFETCH(bool, userOwnsBin);
        if (::geteuid() != 0)
            QSKIP("runs the copy as the user nobody, which needs root");
        InstalledCopy copy(userOwnsBin);
        QVERIFY(copy.isValid());
        const QString bin = QFileInfo(copy.binPath("kinovue")).absolutePath();
        const QString folder = userOwnsBin ? bin : copy.userFolder();
        const QString ini = folder + QStringLiteral("/kinovue.ini");
        const QString list = folder + QStringLiteral("/kinovueCOMBO.txt");

        // First start, with a file as a file manager passes it: no error holds up the start (a
        // message box would keep the window from being found), the list is written at once.
        QProcess* first = copy.start({copy.mediaPath()});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(list), 60000);
        QCOMPARE(readFile(list), QFile::encodeName(copy.mediaPath()) + "\r\n");
        QCOMPARE(copy.close(), QStringLiteral("closed"));
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        {
            const sys::ProfileFile saved(ini);
            QCOMPARE(saved.readInteger("video", "sokudoVar", -1), 10);
            QCOMPARE(saved.readInteger("keikoku", "OnOff", -1), 1);
        }
        if (userOwnsBin) {
            QCOMPARE(entries(bin), QStringList({"kinovue", "kinovue.ini", "kinovueCOMBO.txt"}));
            QVERIFY(!QFileInfo::exists(copy.userFolder()));
        } else {
            QCOMPARE(entries(bin), QStringList{"kinovue"});
            QCOMPARE(entries(folder), QStringList({"kinovue.ini", "kinovueCOMBO.txt"}));
            // Made for the user alone, as the base directory rules ask.
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        }

        // The next start reads the same files: the notice switched off and a rate set by hand stay
        // so through its close.
        QByteArray settings = readFile(ini);
        settings.replace("OnOff=1", "OnOff=0").replace("sokudoVar=10", "sokudoVar=23");
        QVERIFY(writeFile(ini, settings));
        QProcess* second = copy.start({});
        QCOMPARE(copy.close(), QStringLiteral("closed"));
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        const sys::ProfileFile saved(ini);
        QCOMPARE(saved.readInteger("keikoku", "OnOff", -1), 0);
        QCOMPARE(saved.readInteger("video", "sokudoVar", -1), 23);
        QCOMPARE(readFile(list), QFile::encodeName(copy.mediaPath()) + "\r\n");
    }

    // The desktop entry offers the player for the types the system's MIME database gives files.
    void desktopEntryNamesTypesTheSystemKnows_data()
    {
        QTest::addColumn<QString>("fileName");
        for (const char* name : {"a.mp4", "a.mkv", "a.webm", "a.mov",  "a.avi",  "a.wmv", "a.asf", "a.mpg",
                                 "a.flv", "a.ogv", "a.3gp",  "a.mp3",  "a.m4a",  "a.aac", "a.wav", "a.flac",
                                 "a.ogg", "a.oga", "a.wma",  "a.opus", "a.m3u8", "a.m3u"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void desktopEntryNamesTypesTheSystemKnows()
    {
        QFETCH(QString, fileName);
        QStringList listed;
        for (const QByteArray& line : readFile(QStringLiteral(KINOVUE_DESKTOP_ENTRY)).split('\n')) {
            if (line.startsWith("MimeType="))
                listed = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
        }
        const QMimeDatabase types;
        QStringList known; // aliases as the database resolves them
        for (const QString& name : std::as_const(listed)) {
            const QMimeType type = types.mimeTypeForName(name);
            QVERIFY2(type.isValid(), qPrintable(name + " is unknown"));
            known << type.name();
        }
        // The type of such a file, or one it derives from, is listed.
        const QMimeType type = types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        const QStringList family = QStringList{type.name()} + type.allAncestors();
        QVERIFY2(
            std::any_of(family.begin(), family.end(), [&](const QString& t) { return known.contains(t); }),
            qPrintable(type.name()));
    }
};

QTEST_GUILESS_MAIN(TestInstalled)
#include "tst_installed.moc"
