#pragma once

// Shared set-up of the main-window tests: a private folder for the settings and list files
// and a window created in it.
#include "app/mainwindow.h"
#include "barcode.h"
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "fixtures.h"
#include "platform/media/player.h"
#include "playlist/playlist.h"
#include "settings/startupnotice.h"
#include "waiting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class WindowFixture
{
public:
    // `quietNotice` writes a settings file that turns the start-up notice off; without it the
    // folder starts empty, as on a first start.
    explicit WindowFixture(bool quietNotice = true);

    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString iniPath() const;
    QString listPath() const { return dir() + "kinovueCOMBO.txt"; }

    std::unique_ptr<MainWindow> create(const QStringList& args = {}, bool show = true);
    // The theme table the windows made from now on read; empty for the built-in one.
    void setThemeData(const QString& path) { m_themeData = path; }

    static void writeFile(const QString& path, const QByteArray& bytes) { ::writeFile(path, bytes); }
    static QByteArray readFile(const QString& path) { return ::readFile(path); }
    // The list file as a first start writes it: plain UTF-8 without a mark, every entry followed
    // by CR LF.
    static QByteArray listBytes(const QStringList& entries);
    static QStringList items(const QComboBox* box);

private:
    QTemporaryDir m_dir;
    QString m_themeData;
};

// The frame number shown in the video panel, or -1.
int shownFrame(MainWindow* w);

double position(MainWindow* w);
