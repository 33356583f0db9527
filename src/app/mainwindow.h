#pragma once

#include "settings/settings.h"

#include "app/mainwindowcontrols.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QInputEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class FileDropTarget;
class Knob;

class AboutBox;
class StartupNotice;

namespace audio {
class OutputMeter;
}

namespace capture {
class CaptureController;
}

struct HandOverData;
class OuterPlacement;
class PlayerSession;
class Playlist;

// The main window: owner of the playlist, the current filter graph and nearly all program
// state. Its handlers are defined in one source file per subsystem (app/, playback/,
// playlist/, settings/, capture/).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `appDir` is the folder of the settings and list files; empty means the executable's folder,
    // or the user's configuration folder when the executable's cannot be written.
    explicit MainWindow(const QStringList& arguments, const QString& appDir = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    std::unique_ptr<FileDropTarget> m_dropTarget;

    // Guards that keep the program's own seek-bar moves apart from the user's.
    int m_updatingBars = 0;
    int m_userSeeking = 0;

    // --- Life cycle (app/) ---
    void startUp();
    void firstShown();
    void shutDown();
    bool canClose();
    // The window's outer rectangle as the settings store it.
    QRect outerBounds() const;
    // The hand-over message handler; returns the message result (always 1).
    long receiveHandOver(const HandOverData* data);

    // --- Graph and transport (playback/) ---
    void playCurrentEntry();
    void clearGraph();
    void releaseGraph();
    void entryChosen();
    void play();
    void pause();
    void stop();

    // --- Position and graph events (playback/) ---
    void updatePosition();
    void seekBarMoved();
    // The file played to its end: the next entry plays.
    void fileEnded();

    // --- Rate, volume, meter (playback/) ---
    void resetVolumeDial();
    void resetRateDial();
    void applyVolume(int v);
    void applyRate(int v);
    void updateMeter();
    void volumeDialPressed(Qt::MouseButtons buttons);
    void rateDialPressed(Qt::MouseButtons buttons);
    void volumeDialWheel(int wheelDelta);
    void rateDialWheel(int wheelDelta);

    void bindOutputMeter();

    // --- Video area (playback/) ---
    void videoPanelResized();
    void applyKeepAspect();
    void handleKey(int key, Qt::KeyboardModifiers shift);
    // `overVideo`: the wheel turned over the full-screen picture, which stands for the panel.
    void handleWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos, bool overVideo = false);
    void videoClicked();
    void videoPressed(Qt::MouseButton button);
    void toggleFullScreen();
    void leaveFullScreen();
    void toggleAspectFromMenu();
    void prepareContextMenu();
    void progressBarPressed(Qt::MouseButtons buttons, int x);

    // --- Playlist ---
    // Appends, selects and writes the list file; false when the path was refused or the write
    // failed (both reported).
    bool addToPlaylist(const QString& path);
    void openFile();
    void moveEntryUp();
    void moveEntryDown();
    void removeEntry();
    void clearPlaylist();
    void filesDropped(const QStringList& fileNames);
    void createDropTarget();
    void destroyDropTarget();

    // --- Capture and preview (capture/) ---
    void captureCommand();
    void captureAtPosition();
    void previewFrameAt(double seconds);
    void chooseVmr9Capture();
    void chooseVmr7Capture();
    void chooseRendererCapture();
    void chooseDetectorCapture();
    void chooseVmr9CaptureInMenu();
    void chooseVmr7CaptureInMenu();
    void chooseRendererCaptureInMenu();
    void chooseDetectorCaptureInMenu();
    void progressBarEntered();
    void progressBarHovered(int x, int y);
    void progressBarLeft();

    // --- Settings (settings/) ---
    void loadSettings();
    // False when a write failed (reported); the close request then does not complete.
    bool saveSettings();
    void fillThemeList();
    void applyTheme(int ban);
    void themeChosen();
    void showAbout();

    // The windows made at start-up that the main window shows: the notice (at the first showing,
    // when the settings ask for it) and the About box. Without them, neither is shown.
    void setStartupNotice(StartupNotice* notice);
    void setAboutBox(AboutBox* about);

    // The values of the settings file as they stand (written on close).
    const Settings& settings() const { return m_settings; }
    capture::CaptureController& captureController() { return *m_capture; }
    // The default output's peak meter, bound at start-up; empty without a sound server.
    const std::shared_ptr<audio::OutputMeter>& outputMeter() const { return m_meter; }
    void releaseOutputMeter() { m_meter.reset(); }
    // The controls, by their names in the layout.
    const MainWindowControls& controls() const { return ui; }

    // The media graph and its transport.
    PlayerSession& session() { return *m_session; }
    Playlist& playlist() { return *m_playlist; }

    // The settings file and the list file of this program.
    QString settingsPath() const;
    QString listPath() const;

    // Text of status panel i (0..2).
    QString statusText(int i) const;
    void setStatusText(int i, const QString& text);

    // Key preview: every key (and wheel turn) reaches the form before the focused control.
    // True when the event is to go no further.
    bool previewInput(QWidget* widget, QEvent* e);

Q_SIGNALS:
    // The close request was granted: the program's message loop ends.
    void closed();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The last key or wheel event previewed, to tell a new input from one propagated upwards.
    struct Delivery
    {
        QPointer<QWidget> widget;
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
    };
    bool firstDelivery(QWidget* widget, const QInputEvent* e);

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
    void connectHandlers();

    QStringList m_arguments;
    QString m_appDir;
    bool m_videoPressed = false;
    std::unique_ptr<QObject> m_keyPreview;
    bool m_shownOnce = false;
    OuterPlacement* m_placement = nullptr; // a child object
    Settings m_settings;
    std::unique_ptr<capture::CaptureController> m_capture;
    std::shared_ptr<audio::OutputMeter> m_meter;
    QPointer<StartupNotice> m_notice;
    QPointer<AboutBox> m_about;
    MainWindowControls ui;
    std::unique_ptr<PlayerSession> m_session;
    std::unique_ptr<Playlist> m_playlist;
    Delivery m_lastDelivery;
};
