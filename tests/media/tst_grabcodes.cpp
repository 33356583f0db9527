// The capture window's failure numbers made from error kinds: every result code a grab can meet
// comes back as itself, so that the status line shows the number it always showed.
#include "capture/grabtext.h"
#include "platform/media/hresult.h"
#include "platform/media/errorkinds_p.h"

#include <QTest>

using namespace media;

class TestGrabCodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codesSurviveTheirKind_data()
    {
        QTest::addColumn<HResult>("code");
        const struct
        {
            const char* name;
            HResult code;
        } codes[] = {{"E_FAIL", E_FAIL},
                     {"E_UNEXPECTED", E_UNEXPECTED},
                     {"E_NOINTERFACE", E_NOINTERFACE},
                     {"E_INVALIDARG", E_INVALIDARG},
                     {"E_OUTOFMEMORY", E_OUTOFMEMORY},
                     {"E_ABORT", E_ABORT},
                     {"E_FILE_NOT_FOUND", E_FILE_NOT_FOUND},
                     {"E_ACCESS_DENIED", E_ACCESS_DENIED},
                     {"VFW_E_INVALIDMEDIATYPE", VFW_E_INVALIDMEDIATYPE},
                     {"VFW_E_NOT_CONNECTED", VFW_E_NOT_CONNECTED},
                     {"VFW_E_NOT_FOUND", VFW_E_NOT_FOUND},
                     {"VFW_E_CANNOT_CONNECT", VFW_E_CANNOT_CONNECT},
                     {"VFW_E_CANNOT_RENDER", VFW_E_CANNOT_RENDER},
                     {"VFW_E_WRONG_STATE", VFW_E_WRONG_STATE},
                     {"VFW_E_TIMEOUT", VFW_E_TIMEOUT},
                     {"VFW_E_INVALID_FILE_FORMAT", VFW_E_INVALID_FILE_FORMAT},
                     {"VFW_E_UNKNOWN_FILE_TYPE", VFW_E_UNKNOWN_FILE_TYPE},
                     {"VFW_E_UNSUPPORTED_STREAM", VFW_E_UNSUPPORTED_STREAM},
                     {"VFW_E_NO_AUDIO_HARDWARE", VFW_E_NO_AUDIO_HARDWARE}};
        for (const auto& c : codes)
            QTest::newRow(c.name) << c.code;
    }
    void codesSurviveTheirKind()
    {
        QFETCH(HResult, code);
        QCOMPARE(capture::statusCodeFor(errorKindFor(code)), qint64(code));
    }

    // Codes of no kind of their own show as E_FAIL.
    void otherCodesAreFailures()
    {
        QCOMPARE(capture::statusCodeFor(errorKindFor(HResult(0x80041234u))), qint64(E_FAIL));
    }
};

QTEST_GUILESS_MAIN(TestGrabCodes)
#include "tst_grabcodes.moc"
