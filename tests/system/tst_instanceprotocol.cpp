// The frames of the instance channel, as pure functions.
#include "frames.h"

#include "platform/system/instanceprotocol.h"

#include <QRandomGenerator>
#include <QTest>

using namespace sys;

class TestInstanceProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");  // FrameCheck::Status of the bytes as a request
        QTest::addColumn<int>("command"); // decoded command, 0 when refused
        for (const FrameRow& row : frameRows())
            QTest::newRow(row.name) << row.bytes << int(row.status) << row.command;
    }

    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, command);
        QCOMPARE(int(channel::checkFrame(bytes, false).status), status);
        const std::optional<channel::Request> request = channel::decodeRequest(bytes);
        QCOMPARE(request ? int(request->command) : 0, command);
    }

    void replies()
    {
        for (const bool answer : {false, true}) {
            const channel::Reply reply{channel::Command::Close, answer};
            const QByteArray frame = channel::encodeReply(reply);
            QCOMPARE(frame.size(), channel::kMaxFrameSize);
            QCOMPARE(channel::decodeReply(frame), std::optional(reply));
            QVERIFY(!channel::decodeRequest(frame)); // a reply is no request
        }
        QByteArray bad = channel::encodeReply({channel::Command::Close, true});
        bad[channel::kHeaderSize] = 2;
        QVERIFY(!channel::decodeReply(bad));
        QVERIFY(!channel::decodeReply(channel::encodeRequest({channel::Command::Close})));
    }

    // Arbitrary bytes: the stream check and the whole-frame decoder agree and never read past
    // the end (run under a sanitizer to see the latter).
    void arbitraryBytes()
    {
        QRandomGenerator random(20240501);
        const QByteArray valid = channel::encodeRequest({channel::Command::Close});
        for (int i = 0; i < 20000; ++i) {
            // Half the inputs start with a piece of a valid frame, so the later checks are reached.
            const int prefix = i % 2 == 0 ? random.bounded(int(valid.size()) + 1) : 0;
            QByteArray bytes = valid.first(prefix);
            for (int tail = random.bounded(int(channel::kMaxFrameSize) + 3 - prefix); tail > 0; --tail)
                bytes.append(char(random.bounded(256)));
            const channel::FrameCheck check = channel::checkFrame(bytes, false);
            const std::optional<channel::Request> request = channel::decodeRequest(bytes);
            QCOMPARE(bool(request),
                     check.status == channel::FrameCheck::Complete && check.size == bytes.size());
            if (check.status == channel::FrameCheck::Complete)
                QVERIFY(check.size <= bytes.size());
            const std::optional<channel::Reply> reply = channel::decodeReply(bytes);
            if (reply)
                QCOMPARE(channel::encodeReply(*reply), bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestInstanceProtocol)
#include "tst_instanceprotocol.moc"
