#pragma once

#include "barcode.h"
#include "capture/capt.h"
#include "fixtures.h"

#include <QObject>
#include <QStatusBar>
#include <QStringList>

#include <cmath>
#include <memory>

// The test groups of the capture area; main.cpp runs them in turn.
std::unique_ptr<QObject> makeCaptureTextTest();
std::unique_ptr<QObject> makeGrabTest();
std::unique_ptr<QObject> makeCaptureWindowTest();
std::unique_ptr<QObject> makePreviewTest();

// The frame that contains `seconds` in a 30 fps fixture.
inline int frameAt(double seconds)
{
    return int(std::floor(seconds * 30 + 1e-9));
}

// Every status line the capture window shows while it lives.
class StatusLog
{
public:
    explicit StatusLog(TForm_Capture* form)
    {
        QObject::connect(form->StatusBar1, &QStatusBar::messageChanged, form,
                         [this](const QString& text) { lines << text; });
    }
    QStringList lines;
};
