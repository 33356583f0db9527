#pragma once

#include "barcode.h"
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "fixtures.h"

#include <QObject>
#include <QStatusBar>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// The test groups of the capture area; main.cpp runs them in turn.
std::unique_ptr<QObject> makeCaptureTextTest();
std::unique_ptr<QObject> makeGrabTest();
std::unique_ptr<QObject> makeCaptureWindowTest();
std::unique_ptr<QObject> makePreviewTest();
std::unique_ptr<QObject> makeStillsTest();

// Combing in interlaced.mp4's band of the moving box (rows h/9 to 2h/9): the most pixels in one
// row that differ clearly from the row below. Woven fields put the box 24 stored pixels apart on
// alternate rows, which leaves about 60 such pixels at its edges; a deinterlaced picture few.
inline int combing(const QImage& image)
{
    const int h = image.height();
    int worst = 0;
    for (int y = h / 9 + 3; y + 1 < 2 * h / 9 - 3; ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))) > 96)
                ++count;
        worst = std::max(worst, count);
    }
    return worst;
}

// Every status line the capture window shows while it lives.
class StatusLog
{
public:
    explicit StatusLog(CaptureWindow* form)
    {
        QObject::connect(form->StatusBar1, &QStatusBar::messageChanged, form,
                         [this](const QString& text) { lines << text; });
    }
    QStringList lines;
};
