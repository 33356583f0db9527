#pragma once

// Shared set-up of the main-window tests: a private folder for the settings and list files
// and a window created in it.
#include "app/unit1.h"
#include "barcode.h"
#include "capture/capt.h"
#include "capture/capturecontroller.h"
#include "platform/media/filtergraph.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"
#include "player/playersession.h"
#include "settings/okcancl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// QTRY_COMPARE for helpers that return a value: the failure is recorded, the helper goes on.
#define QTRY_COMPARE_NO_RETURN(expr, expected)                                                               \
    do {                                                                                                     \
        for (int i_ = 0; i_ < 500 && (expr) != (expected); ++i_)                                             \
            QTest::qWait(10);                                                                                \
        if ((expr) != (expected))                                                                            \
            QTest::qFail(#expr " did not reach " #expected, __FILE__, __LINE__);                             \
    } while (false)

#include <memory>

class WindowFixture
{
public:
    WindowFixture() { writeFile(iniPath(), "[keikoku]\r\nOnOff=0\r\n"); }

    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString iniPath() const
    {
        return dir() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini";
    }
    QString listPath() const { return dir() + "kinovueCOMBO.txt"; }

    std::unique_ptr<TForm0123456789> create(const QStringList& args = {}, bool show = true)
    {
        auto w = std::make_unique<TForm0123456789>(args, m_dir.path());
        if (show) {
            w->show();
            if (!QTest::qWaitForWindowExposed(w.get()))
                qWarning("window not exposed");
        }
        return w;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The list file as a first start writes it: plain UTF-8 without a mark, every entry followed
    // by CR LF.
    static QByteArray listBytes(const QStringList& entries)
    {
        QByteArray bytes;
        for (const QString& e : entries)
            bytes += e.toUtf8() + "\r\n";
        return bytes;
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

private:
    QTemporaryDir m_dir;
};

// The frame number shown in the video panel, or -1.
inline int shownFrame(TForm0123456789* w)
{
    if (!w->session().videoRenderer())
        return -1;
    const auto* renderer = w->session().videoRenderer().get();
    if (!renderer || !renderer->window() || !renderer->window()->isVisible())
        return -1;
    const QRect picture = renderer->window()->pictureRect().translated(renderer->window()->pos());
    return readBarcode(w->Panel_Video->grab().toImage(), picture);
}

inline double position(TForm0123456789* w)
{
    return w->session().graph() ? w->session().graph()->currentPosition() : -1;
}
