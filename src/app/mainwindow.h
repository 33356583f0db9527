#pragma once

#include "settings/settings.h"
#include "themes/themes.h"

#include "app/mainwindowcontrols.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QHBoxLayout;
class QInputEvent;
class QVBoxLayout;
class FileDropTarget;

class AboutBox;
class StartupNotice;

namespace audio {
class OutputMeter;
}

namespace capture {
class CaptureController;
enum class Mode;
struct PlayingFile;
} // namespace capture

namespace desktop {
class MediaControls;
}

namespace media {
class Player;
}

namespace sys {
class ScreenSaverInhibitor;
}

enum class ToolCommand;
class DesktopBridge;
struct HandOverData;
class OuterPlacement;
class Playlist;
class TrackMenus;
class ResumeStore;

// The main window: it builds the controls, owns the features (the player session, the playlist,
// the settings, the capture controller) and ties them together. Its handlers are defined in one
// source file per concern (mainwindow_*.cpp).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `appDir` is the folder of the settings and list files; empty means the executable's folder,
    // or the user's configuration folder when the executable's cannot be written. `themeData`:
    // the theme table to read instead of the built-in one (tests).
    explicit MainWindow(const QStringList& arguments, const QString& appDir = {},
                        const QString& themeData = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows made at start-up that the main window shows: the notice (at the first showing,
    // when the settings ask for it) and the About box. Without them, neither is shown.
    void setStartupNotice(StartupNotice* notice);
    void setAboutBox(AboutBox* about);
    // The hand-over of a take-over start; returns the message result (always 1).
    long receiveHandOver(const HandOverData* data);

    // --- Commands, as the buttons, menus, keys and dials give them ---
    void play();
    void pause();
    void stop();
    // Opens the playlist's current entry into a new graph and plays it.
    void playCurrentEntry();
    // The user picked an entry in the list.
    void entryChosen();
    // Appends, selects and writes the list file; false when the path was refused or the write
    // failed (both reported).
    bool addToPlaylist(const QString& path);
    void openFile();
    void moveEntryUp();
    void moveEntryDown();
    void removeEntry();
    void clearPlaylist();
    void captureAtPosition();
    void leaveFullScreen();
    void showAbout();
    void prepareContextMenu();
    void progressBarPressed(Qt::MouseButtons buttons, int x);
    void volumeDialPressed(Qt::MouseButtons buttons);
    void volumeDialWheel(int wheelDelta);
    void rateDialWheel(int wheelDelta);
    // The 100 ms and 50 ms timers: position text and bars, level meter.
    void updatePosition();
    void updateMeter();

    // --- State, for the program's entry and for tests ---
    const MainWindowControls& controls() const { return ui; }
    media::Player& player() { return *m_player; }
    capture::CaptureController& captureController() { return *m_capture; }
    ThemeManager& themes() { return m_themes; }
    // The values of the settings file as they stand (written on close).
    const Settings& settings() const { return m_settings; }
    // The default output's peak meter, bound at start-up; empty without a sound server.
    const std::shared_ptr<audio::OutputMeter>& outputMeter() const { return m_meter; }
    // The window's outer rectangle as the settings store it.
    QRect outerBounds() const;
    QString listPath() const;
    // Text of status panel i (0..2).
    QString statusText(int i) const;
    void setStatusText(int i, const QString& text);

    // Key preview: every key (and wheel turn) reaches the window before the focused control.
    // True when the event is to go no further.
    bool previewInput(QWidget* widget, QEvent* e);

Q_SIGNALS:
    // The close request was granted: the program's message loop ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Life cycle (mainwindow.cpp).
    void startUp();
    void firstShown();
    void shutDown();
    bool canClose();
    QString settingsPath() const;
    void connectHandlers();

    // The layout (mainwindow_layout.cpp).
    void createLayout();
    void createActions();
    void createToolBar(QVBoxLayout* column);
    void createListRow(QVBoxLayout* column);
    void createVideoPanel(QVBoxLayout* column);
    void createDials(QHBoxLayout* bottom);
    void createMeterBars(QHBoxLayout* bottom);
    void createSeekBars(QHBoxLayout* bottom);
    void createStatusBar();
    void createMenus();

    // The graph (mainwindow_graph.cpp, mainwindow_position.cpp, mainwindow_videoarea.cpp).
    void clearGraph();
    void releaseGraph();
    void seekBarMoved();
    // The file played to its end: the next entry plays.
    void fileEnded();
    // The current entry could not be opened, or failed while playing: said, and it leaves the
    // list.
    void showPictureSize(QSize size);
    void refuseCurrentEntry(const QString& path);
    void playbackFailed();
    void videoPanelResized();
    void applyKeepAspect();
    void toggleAspectFromMenu();

    // The dials and the meter (mainwindow_dials.cpp).
    void resetVolumeDial();
    void resetRateDial();
    void applyVolume(int v);
    void applyRate(int v);
    void rateDialPressed(Qt::MouseButtons buttons);
    void bindOutputMeter();

    // Keys, wheel and clicks (mainwindow_input.cpp).
    void handleKey(int key, Qt::KeyboardModifiers shift);
    // `overVideo`: the wheel turned over the full-screen picture, which stands for the panel.
    void handleWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos, bool overVideo = false);
    void videoClicked();
    void videoPressed(Qt::MouseButton button);
    void toggleFullScreen();
    // The last key or wheel event previewed, to tell a new input from one propagated upwards.
    struct Delivery
    {
        QPointer<QWidget> widget;
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
    };
    bool firstDelivery(QWidget* widget, const QInputEvent* e);

    // Drops (mainwindow_drop.cpp).
    void filesDropped(const QStringList& fileNames);
    void createDropTarget();
    void destroyDropTarget();

    // Capture and preview (mainwindow_capture.cpp).
    void captureCommand();
    // A capture mode picked in the tool bar's menu or (fromContextMenu) in the context menu.
    void chooseCaptureMode(capture::Mode mode, bool fromContextMenu);
    // The tool bar's menu item of a mode.
    QAction* captureModeItem(capture::Mode mode) const;
    void progressBarEntered();
    void progressBarHovered(int x, int y);
    void progressBarLeft();
    capture::PlayingFile playingFile() const;

    // Settings and themes (mainwindow_settings.cpp, mainwindow_style.cpp).
    void loadSettings();
    // False when a write failed (reported); the close request then does not complete.
    bool saveSettings();
    void fillThemeList();
    void applyTheme(int index);
    void themeChosen();

    MainWindowControls ui;
    QStringList m_arguments;
    QString m_appDir;
    Settings m_settings;
    ThemeManager m_themes;
    std::unique_ptr<QObject> m_keyPreview;
    OuterPlacement* m_placement = nullptr; // a child object
    std::unique_ptr<capture::CaptureController> m_capture;
    std::unique_ptr<media::Player> m_player;
    std::unique_ptr<Playlist> m_playlist;
    std::unique_ptr<TrackMenus> m_trackMenus;
    std::unique_ptr<FileDropTarget> m_dropTarget;
    std::shared_ptr<audio::OutputMeter> m_meter;
    QPointer<StartupNotice> m_notice;
    QPointer<AboutBox> m_about;
    // Guards that keep the program's own seek-bar moves apart from the user's.
    int m_updatingBars = 0;
    int m_userSeeking = 0;
    bool m_shownOnce = false;
    Delivery m_lastDelivery;

    // --- The tools after the track menus: resume, A–B repeat, chapters, go to, frame number,
    // sync delays, saving a range of frames (mainwindow_tools.cpp) ---
public:
    // Runs a command as its menu item or key gives it.
    void runToolCommand(ToolCommand command);
    QAction* toolItem(ToolCommand command) const;

private:
    void createToolMenus();
    void connectTools();
    void prepareToolMenus();
    void fillChapterMenu();
    void updateSeekMarks();
    void goToChapter(int step);
    void changeDelay(ToolCommand command);
    void goToAsked();
    void exportLoopRange();
    // Resume (mainwindow_resume.cpp): the point of the file being left is kept (or forgotten,
    // when it was left at its end); a file that opens takes its kept point up again.
    void rememberLeftFile();
    // After open, before the file plays: its tracks and delays; true when it was moved to its
    // kept position.
    bool resumeOpenedFile();
    QString resumePath() const;
    std::unique_ptr<ResumeStore> m_resume;
    // The position panel's text now (time, frame number, a passing note).
    void showPositionStatus();
    QString m_statusNote;
    QDeadlineTimer m_statusNoteUntil;

    // --- The desktop: the screen saver while a picture plays, the media controls on the session
    // bus (DesktopBridge; its wiring in mainwindow_desktop.cpp) ---
public:
    // Publishes the media controls; main() calls it once this start is the running instance.
    // False without a session bus.
    bool publishMediaControls();
    desktop::MediaControls* mediaControls() const;
    sys::ScreenSaverInhibitor* screenSaver() const;

private:
    void connectDesktop();
    void releaseDesktop();
    std::unique_ptr<DesktopBridge> m_desktop;
};
