// The single-instance mutex, held by real processes, and the runtime directory it lives in.
#include "fixtures.h"
#include "helperprocess.h"

#include "platform/system/instancemutex.h"
#include "platform/system/runtimedir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using sys::InstanceMutex;

// Drives the mutex from two sides: helper processes that create it on command and hold it until
// their stdin closes, and several handles inside the test process. initTestCase points
// XDG_RUNTIME_DIR at a temporary folder that the mutex tests rely on, so the test that changes the
// variable sets it back. Each mutex test uses names of its own, which keeps a handle from one out
// of the results of another. The last two tests turn to the directory itself: which one is
// accepted, and how its permissions are enforced.
class TestInstanceMutex : public QObject
{
    Q_OBJECT

private:
    // A member, so that the folder outlives every test; QTemporaryDir creates it for the owner
    // alone, which the check in initTestCase depends on.
    QTemporaryDir m_runtime;

    // Starts a helper that creates the mutex at once and reports what it saw.
    static std::unique_ptr<HelperProcess> holder(const QString& name, QString* result)
    {
        auto helper = std::make_unique<HelperProcess>(QStringList{QStringLiteral("mutex"), name});
        if (helper->nextLine() != QLatin1String("ready")) {
            *result = QStringLiteral("<no start>");
            // The helper is returned even so, and the caller's comparison of the result then fails
            // without a null pointer being touched.
            return helper;
        }
        // The helper waits for a line and ignores its text. It answers after creating the mutex,
        // so once the next line has been read the mutex is held.
        helper->send("go");
        *result = helper->nextLine();
        return helper;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QCOMPARE(sys::runtimeDirectory(), m_runtime.path());
    }

    // The name outlives its creator while a later, non-owning holder still runs.
    void existsWhileAnyProcessHoldsIt()
    {
        const QString name = QStringLiteral("Local\\Test/Instance");
        QString a, b, c, d;
        auto first = holder(name, &a);
        QCOMPARE(a, QStringLiteral("first"));
        auto second = holder(name, &b);
        QCOMPARE(b, QStringLiteral("exists"));

        // finish() waits for the process to end, so the first handle is really gone before the
        // third helper asks. From here the name rests on the second helper alone, which was told
        // "exists".
        QVERIFY(first->finish());
        auto third = holder(name, &c);
        QCOMPARE(c, QStringLiteral("exists"));

        QVERIFY(second->finish());
        QVERIFY(third->finish());
        // All three holders have ended, so the same name must start afresh.
        auto fourth = holder(name, &d);
        QCOMPARE(d, QStringLiteral("first"));
        QVERIFY(fourth->finish());
    }

    void killedHolderLeavesNothingBehind()
    {
        const QString name = QStringLiteral("killed-holder");
        QString a, b;
        auto victim = holder(name, &a);
        QCOMPARE(a, QStringLiteral("first"));
        // kill() ends the process without running destructors, so the name has to be freed by the
        // death of the process alone.
        victim->process().kill();
        // Without this wait the next helper could start while the victim still holds the mutex.
        QVERIFY(victim->process().waitForFinished(20000));
        auto next = holder(name, &b);
        QCOMPARE(b, QStringLiteral("first"));
        QVERIFY(next->finish());
    }

    // Processes released at the same instant: exactly one of them is first.
    void simultaneousStartsHaveOneFirst()
    {
        constexpr int kRounds = 5;
        constexpr int kProcesses = 6;
        for (int round = 0; round < kRounds; ++round) {
            const QString name = QStringLiteral("race-%1").arg(round);
            std::vector<std::unique_ptr<HelperProcess>> helpers;
            for (int i = 0; i < kProcesses; ++i) {
                helpers.push_back(
                    std::make_unique<HelperProcess>(QStringList{QStringLiteral("mutex"), name}));
            }
            // Every helper must have started before the first one is released; otherwise differing
            // start-up times would spread the creations out and there would be no race.
            for (auto& helper : helpers)
                QCOMPARE(helper->nextLine(), QStringLiteral("ready"));
            for (auto& helper : helpers)
                helper->send("go");
            int firsts = 0, others = 0;
            // The helpers keep their handles until finish() below, so the name cannot become free
            // between two answers and produce a second "first".
            for (auto& helper : helpers) {
                const QString result = helper->nextLine();
                firsts += result == QLatin1String("first");
                others += result == QLatin1String("exists");
            }
            QCOMPARE(firsts, 1);
            // Six processes must give 1 first and 5 others. An "invalid" or "<eof>" answer counts
            // in neither sum and so fails here.
            QCOMPARE(others, kProcesses - 1);
            for (auto& helper : helpers)
                QVERIFY(helper->finish());
        }
    }

    // Handles in one process count like handles in another, as two CreateMutex calls would.
    void handlesInOneProcess()
    {
        const QString name = QStringLiteral("in-process");
        InstanceMutex a = InstanceMutex::create(name);
        QVERIFY2(a.isValid(), qPrintable(a.errorString()));
        QVERIFY(!a.alreadyExists());
        QVERIFY(a.isOwner());

        InstanceMutex b = InstanceMutex::create(name);
        QVERIFY(b.isValid());
        QVERIFY(b.alreadyExists());
        QVERIFY(!b.isOwner());

        // Releasing ownership keeps the name; only closing the last handle ends it.
        a.release();
        QVERIFY(!a.isOwner());
        // The temporary handle is closed at the end of the statement, so it looks at the name
        // without prolonging its life.
        QVERIFY(InstanceMutex::create(name).alreadyExists());
        a.close();
        QVERIFY(!a.isValid());
        // Only b is left to hold the name, although it never owned the mutex.
        QVERIFY(InstanceMutex::create(name).alreadyExists());

        InstanceMutex moved = std::move(b);
        QVERIFY(!b.isValid());
        QVERIFY(InstanceMutex::create(name).alreadyExists());
        // Assigning an empty handle must close the one that moved had. It was the last, so the
        // next create finds no such name.
        moved = InstanceMutex();
        const InstanceMutex again = InstanceMutex::create(name);
        QVERIFY(!again.alreadyExists());
    }

    // One holder at a time, also between handles of one process; a waiting acquire gets the lock
    // once it is free, and gives up at its time-out.
    void exclusiveLock()
    {
        const QString name = QStringLiteral("turn");
        sys::ExclusiveLock a = sys::ExclusiveLock::acquire(name, 0);
        QVERIFY(a.isHeld());
        QVERIFY(!sys::ExclusiveLock::acquire(name, 100).isHeld());
        // Another name is another lock.
        QVERIFY(sys::ExclusiveLock::acquire(QStringLiteral("other turn"), 0).isHeld());
        // The main thread is about to block in acquire, so the lock has to be released from
        // another one.
        std::thread release([&a] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            a.unlock();
        });
        const sys::ExclusiveLock b = sys::ExclusiveLock::acquire(name, 20000);
        // Join before looking at a again, since the other thread changes it.
        release.join();
        QVERIFY(b.isHeld());
        QVERIFY(!a.isHeld());
    }

    void namesAreIndependent()
    {
        // Long names are hashed to keep paths short; different ones must stay different.
        const QString longA = QString(200, u'a');
        // Differs from longA in the 200th character only, so cutting long names short would make
        // the two collide.
        const QString longB = QString(199, u'a') + u'b';
        const InstanceMutex a = InstanceMutex::create(longA);
        const InstanceMutex b = InstanceMutex::create(longB);
        const InstanceMutex c = InstanceMutex::create(QStringLiteral("名前/with\\odd chars"));
        // A space in one name and an underscore in the other: replacing odd characters with "_"
        // and nothing more would turn both into the same name.
        const InstanceMutex d = InstanceMutex::create(QStringLiteral("名前/with\\odd_chars"));
        for (const InstanceMutex* m : {&a, &b, &c, &d}) {
            QVERIFY2(m->isValid(), qPrintable(m->errorString()));
            QVERIFY(!m->alreadyExists());
        }
        // The opposite check: the same long or odd name must lead to the same mutex each time.
        QVERIFY(InstanceMutex::create(longA).alreadyExists());
        QVERIFY(InstanceMutex::create(QStringLiteral("名前/with\\odd chars")).alreadyExists());
    }

    void nonPrivateXdgDirectoryIsNotUsed()
    {
        QTemporaryDir open;
        // Mode 0705: other users may list and enter the folder, which is enough for it to be
        // passed over.
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        QVERIFY(sys::runtimeDirectory() != open.path());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void privateDirectoryChecks()
    {
        QTemporaryDir base;
        const QString fresh = base.filePath(QStringLiteral("fresh"));
        QVERIFY(sys::ensurePrivateDirectory(fresh));
        QCOMPARE(modeOf(fresh), mode_t(0700));

        const QString loose = base.filePath(QStringLiteral("loose"));
        QVERIFY(QDir().mkdir(loose));
        // The mode given by mkdir depends on the umask, so it is set outright. An existing folder
        // of the user's own is tightened to 0700, not refused.
        QVERIFY(::chmod(QFile::encodeName(loose).constData(), 0755) == 0);
        QVERIFY(sys::ensurePrivateDirectory(loose));
        QCOMPARE(modeOf(loose), mode_t(0700));

        const QString link = base.filePath(QStringLiteral("link"));
        // The target has just passed the check itself, so the refusal can only come from the link.
        QVERIFY(QFile::link(fresh, link));
        QVERIFY(!sys::ensurePrivateDirectory(link));

        const QString file = base.filePath(QStringLiteral("file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!sys::ensurePrivateDirectory(file));

        // Giving a folder to another user takes root rights, so other runs leave this case out.
        // Unlike a loose mode, a foreign owner is refused.
        if (::geteuid() == 0) {
            const QString foreign = base.filePath(QStringLiteral("foreign"));
            QVERIFY(QDir().mkdir(foreign));
            QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
            QVERIFY(!sys::ensurePrivateDirectory(foreign));
        }
    }
};

QTEST_GUILESS_MAIN(TestInstanceMutex)
#include "tst_instancemutex.moc"
