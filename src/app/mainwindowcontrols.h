#pragma once

#include "widgets/progressbar.h"
#include "widgets/videopanel.h"

class Knob;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

// The main window's controls and menu items. Each member carries the control's name in the
// layout, which is also its objectName (docs/architecture.md lists what handles each).
struct MainWindowControls
{
    QToolBar* ToolBar1 = nullptr;
    QToolButton* tbOpen = nullptr;
    QToolButton* tbPlay = nullptr;
    QToolButton* tbPause = nullptr;
    QToolButton* tbStop = nullptr;
    QToolButton* tbUehe = nullptr;
    QToolButton* tbSitahe = nullptr;
    QToolButton* tbDelete = nullptr;
    QToolButton* tbClear = nullptr;
    QToolButton* tbSelect = nullptr;
    QToolButton* tbCapture = nullptr;
    QToolButton* tbFull = nullptr;
    QToolButton* tbAspect = nullptr;
    QComboBox* cbxStyle = nullptr;
    QToolButton* tbAbout = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    VideoPanel* Panel_Video = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    Knob* knbSokudo = nullptr;
    Knob* knbOnryo = nullptr;
    QProgressBar* pbarVolL = nullptr;
    QProgressBar* pbarVolR = nullptr;
    QSlider* TrackBar1 = nullptr;
    SeekProgressBar* ProgressBar1 = nullptr;
    QStatusBar* stBar1 = nullptr;
    QLabel* stPanels[3] = {};
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    QAction* acOpen = nullptr;
    QAction* acPlay = nullptr;
    QAction* acPause = nullptr;
    QAction* acStop = nullptr;
    QAction* acDelete = nullptr;
    QAction* acClear = nullptr;
    QAction* CheckBox_KeepAspect = nullptr;
    QAction* acAbout = nullptr;
    QAction* acSave = nullptr;
    QAction* acFull = nullptr;

    QMenu* pmenuVMR = nullptr;
    QAction* pmVMR9 = nullptr;
    QAction* pmVMR7 = nullptr;
    QAction* pmVideo = nullptr;
    QAction* pmMedia = nullptr;
    QMenu* pMenuMain = nullptr;
    QAction* pmOpen = nullptr;
    QAction* pmPlay = nullptr;
    QAction* pmPause = nullptr;
    QAction* pmStop = nullptr;
    QAction* pmUehe = nullptr;
    QAction* pmSitahe = nullptr;
    QAction* pmSakujo = nullptr;
    QAction* pmAllClear = nullptr;
    QMenu* pmSelectVMR = nullptr;
    QAction* pmSubSeleVMR9 = nullptr;
    QAction* pmSubSeleVMR7 = nullptr;
    QAction* pmSubSeleBideo = nullptr;
    QAction* pmSubSeleMedia = nullptr;
    QAction* pmSave = nullptr;
    QAction* pmFull = nullptr;
    QAction* pmAspectSel = nullptr;
    QAction* pmAbout = nullptr;
    // Track choice (filled each time the menu opens, TrackMenus in trackmenus.cpp).
    QMenu* pmenuSubtitles = nullptr;
    QMenu* pmenuAudio = nullptr;
};
