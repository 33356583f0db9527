#pragma once

#include "widgets/progressbar.h"
#include "widgets/videopanel.h"

class Knob;
class SeekMarks;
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

// The main window's controls and menu items, each named for what it does. Their objectNames are
// the controls' names in the layout (docs/architecture.md maps the one to the other and lists
// what handles each).
struct MainWindowControls
{
    QToolBar* toolBar = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* playButton = nullptr;
    QToolButton* pauseButton = nullptr;
    QToolButton* stopButton = nullptr;
    QToolButton* moveUpButton = nullptr;
    QToolButton* moveDownButton = nullptr;
    QToolButton* removeButton = nullptr;
    QToolButton* clearButton = nullptr;
    QToolButton* captureModeButton = nullptr;
    QToolButton* captureButton = nullptr;
    QToolButton* fullScreenButton = nullptr;
    QToolButton* keepAspectButton = nullptr;
    QComboBox* styleList = nullptr;
    QToolButton* aboutButton = nullptr;
    QWidget* listRow = nullptr;
    QComboBox* playlistBox = nullptr;
    VideoPanel* videoPanel = nullptr;
    QWidget* bottomRow = nullptr;
    QWidget* meterPanel = nullptr;
    QWidget* dialsPanel = nullptr;
    QWidget* seekPanel = nullptr;
    Knob* rateDial = nullptr;
    Knob* volumeDial = nullptr;
    QProgressBar* leftLevelBar = nullptr;
    QProgressBar* rightLevelBar = nullptr;
    QSlider* seekSlider = nullptr;
    SeekProgressBar* seekProgressBar = nullptr;
    QStatusBar* statusLine = nullptr;
    QLabel* statusPanels[3] = {};
    QTimer* positionTimer = nullptr;
    QTimer* meterTimer = nullptr;

    QAction* openAction = nullptr;
    QAction* playAction = nullptr;
    QAction* pauseAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* removeAction = nullptr;
    QAction* clearAction = nullptr;
    QAction* keepAspectAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* captureAction = nullptr;
    QAction* fullScreenAction = nullptr;

    QMenu* captureModeMenu = nullptr;
    QAction* vmr9ModeItem = nullptr;
    QAction* vmr7ModeItem = nullptr;
    QAction* videoRendererModeItem = nullptr;
    QAction* mediaDetectorModeItem = nullptr;
    QMenu* contextMenu = nullptr;
    QAction* openItem = nullptr;
    QAction* playItem = nullptr;
    QAction* pauseItem = nullptr;
    QAction* stopItem = nullptr;
    QAction* moveUpItem = nullptr;
    QAction* moveDownItem = nullptr;
    QAction* removeItem = nullptr;
    QAction* clearItem = nullptr;
    QMenu* contextCaptureModeMenu = nullptr;
    QAction* contextVmr9ModeItem = nullptr;
    QAction* contextVmr7ModeItem = nullptr;
    QAction* contextVideoRendererModeItem = nullptr;
    QAction* contextMediaDetectorModeItem = nullptr;
    QAction* captureItem = nullptr;
    QAction* fullScreenItem = nullptr;
    QAction* keepAspectItem = nullptr;
    QAction* aboutItem = nullptr;
    // Track choice (filled each time the menu opens, TrackMenus in trackmenus.cpp).
    QMenu* subtitlesMenu = nullptr;
    QMenu* audioMenu = nullptr;

    // The tools after the track menus (mainwindow_tools.cpp): one item per command, indexed by
    // ToolCommand (src/player/toolcommands.h), in their submenus.
    static constexpr int ToolCommandCount = 15;
    QAction* toolItems[ToolCommandCount] = {};
    QMenu* loopMenu = nullptr;
    QMenu* chaptersMenu = nullptr;
    QMenu* syncMenu = nullptr;
    // The chapters' and the A–B points' marks over the seek bar.
    SeekMarks* seekMarks = nullptr;
};
