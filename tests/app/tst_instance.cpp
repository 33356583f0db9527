// One instance per user: real player processes started the way a desktop starts them.
#include "fixtures.h"
#include "platform/system/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString WindowClass = QStringLiteral("TForm0123456789");
constexpr auto Agreed = sys::RunningWindow::CloseReply::Agreed;

QByteArray listBytes(const QStringList& entries)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& e : entries)
        bytes += e.toUtf8() + "\r\n";
    return bytes;
}

// Keeps every core busy while it lives.
class Load
{
public:
    Load()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_exe;

    std::unique_ptr<QProcess> start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(m_exe, args);
        p->waitForStarted();
        return p;
    }

    // The list file's entries, whether it starts with a byte-order mark or not.
    QStringList entries() const
    {
        QString text = QString::fromUtf8(list());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    static bool windowUp() { return sys::RunningWindow::find(WindowClass).has_value(); }

    QByteArray list() const
    {
        QFile f(m_dir->filePath("kinovueCOMBO.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test itself looks for windows in the same private session as its players.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // A copy of the executable alone keeps its files beside itself.
        m_exe = m_dir->filePath("kinovue");
        QVERIFY(QFile::copy(QStringLiteral(KINOVUE_EXE), m_exe));
        QFile ini(m_dir->filePath("kinovue.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[keikoku]\r\nOnOff=0\r\n");
    }

    void secondStartWithoutPathsLeavesTheFirstRunning()
    {
        auto first = start({});
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
        auto second = start({});
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(sys::RunningWindow::find(WindowClass)->sendClose(), Agreed);
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
    }

    void takeOverPassesTheListOn()
    {
        const QString a = fixturePath("clip_b.mp4");
        const QString b = fixturePath("audio.m4a");
        const QString c = fixturePath("clip720.mp4");
        QFile file(m_dir->filePath("kinovueCOMBO.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(listBytes({a, b}));
        file.close();

        auto first = start({});
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
        auto takeOver = start({c});
        // The running instance writes its files and ends; the new one takes its place.
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
        QCOMPARE(list(), listBytes({a, b, c}));

        // A third start without paths is a second start against the take-over instance.
        auto third = start({});
        QVERIFY(third->waitForFinished(20000));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(takeOver->state(), QProcess::Running);

        // Another take-over with several paths: all appended; at its end only the first again.
        auto fourth = start({a, b});
        QVERIFY(takeOver->waitForFinished(20000));
        QCOMPARE(takeOver->exitCode(), 0);
        // The instance it replaced had handed its own path over before it answered.
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
        QCOMPARE(list(), listBytes({a, b, c, c, a, b}));
        QCOMPARE(sys::RunningWindow::find(WindowClass)->sendClose(), Agreed);
        QVERIFY(fourth->waitForFinished(20000));
        QCOMPARE(fourth->exitCode(), 0);
        QCOMPARE(list(), listBytes({a, b, c, c, a, b, a}));
    }

    // Take-overs started together, round after round, on a busy machine: a start must never
    // take the answer of a window that is already closing for another one (or the silence of
    // one that has gone) for its own take-over. Each round ends with one player running, and
    // every start has taken its turn: its path is in the list, and its hand-over too once the
    // next one has replaced it.
    void takeOverStormLeavesOneInstance()
    {
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("audio.m4a"),
                                fixturePath("clip720.mp4")};
        std::vector<std::unique_ptr<QProcess>> players;
        players.push_back(start({}));
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
        const auto running = [&players] {
            return std::count_if(players.begin(), players.end(),
                                 [](const auto& p) { return p->state() != QProcess::NotRunning; });
        };
        const Load load;
        for (int round = 0; round < 4; ++round) {
            for (const QString& file : files)
                players.push_back(start({file}));
            QTRY_VERIFY2_WITH_TIMEOUT(
                running() == 1,
                qPrintable(QStringLiteral("round %1: %2 players running").arg(round).arg(running())), 90000);
            QTRY_VERIFY_WITH_TIMEOUT(windowUp(), 20000);
            QCOMPARE(entries().size(), 5 + 6 * round);
        }
        for (const auto& p : players) {
            if (p->state() == QProcess::NotRunning) {
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(p->exitCode(), 0);
            }
        }
        QCOMPARE(sys::RunningWindow::find(WindowClass)->sendClose(), Agreed);
        QTRY_COMPARE_WITH_TIMEOUT(running(), 0, 20000);
    }
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
