#pragma once

#include "platform/system/fileerror.h"

#include <QString>

// What the settings file keeps between runs.
struct Settings
{
    // The main window's outer rectangle, frame included. Four plain values, not a QRect: a
    // damaged file may hold any int, and a rectangle's edges would overflow.
    int left = 10;
    int top = 10;
    int width = 750;
    int height = 500;
    int style = 0;   // index in the theme list
    int rate = 10;   // rate dial position (tenths of normal speed)
    int volume = 50; // volume dial position
    bool showNotice = true;
    // The tools beyond the transport, in a section of their own.
    bool resume = false;          // start a file again where it was left
    bool showFrameNumber = false; // the frame number beside the time in the status bar
};

// Reads the file; a value that is missing or unreadable keeps its default.
Settings readSettings(const QString& path);
// Writes every value, stopping at the first failed write, whose error it returns.
sys::FileResult<void> writeSettings(const QString& path, const Settings& settings);
