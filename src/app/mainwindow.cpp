// The main window's life cycle: creation, showing, closing, destruction, and the two
// private messages it answers.
#include "app/mainwindow.h"

#include "app/desktopbridge.h"
#include "app/handover.h"
#include "app/trackmenus.h"
#include "capture/capturecontroller.h"
#include "platform/audio/outputmeter.h"
#include "platform/media/player.h"
#include "platform/system/filesfolder.h"
#include "playlist/dropfile.h"
#include "playlist/playlist.h"
#include "settings/aboutbox.h"
#include "settings/resumestore.h"
#include "settings/startupnotice.h"
#include "widgets/focushome.h"
#include "widgets/knob.h"
#include "widgets/placement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Sees every key and wheel event of the application before its receiver does.
class KeyPreview : public QObject
{
public:
    explicit KeyPreview(MainWindow* form) : m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::Wheel)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && m_form->previewInput(widget, e);
    }

private:
    MainWindow* m_form;
};

// The stored outer bounds, brought back where the user can reach them when a damaged settings
// file (or a screen that is gone) put them elsewhere: a size that is not positive takes the
// default, one larger than the screen the screen's, and a place off every screen moves onto the
// main screen. Bounds that are already visible stay as stored, partly off screen included.
QRect keepOnScreen(int left, int top, int width, int height)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QRect(left, top, width, height);
    const QRect main = primary->availableGeometry();
    width = std::min(width > 0 ? width : 750, main.width());
    height = std::min(height > 0 ? height : 500, main.height());
    // 64-bit edges: a stored place near the int range must not wrap.
    const auto visibleOn = [&](const QRect& area) {
        return qint64(left) + width > area.left() && qint64(left) <= area.right() &&
               qint64(top) + height > area.top() && qint64(top) <= area.bottom();
    };
    const auto screens = QGuiApplication::screens();
    if (std::none_of(screens.begin(), screens.end(),
                     [&](const QScreen* screen) { return visibleOn(screen->availableGeometry()); })) {
        left = std::clamp(left, main.left(), main.left() + main.width() - width);
        top = std::clamp(top, main.top(), main.top() + main.height() - height);
    }
    return QRect(left, top, width, height);
}

} // namespace

MainWindow::MainWindow(const QStringList& arguments, const QString& appDir, const QString& themeData,
                       QWidget* parent)
    : QMainWindow(parent), m_arguments(arguments),
      m_appDir(appDir.isEmpty() ? sys::filesFolder(QCoreApplication::applicationDirPath()) : appDir),
      m_themes(themeData), m_keyPreview(std::make_unique<KeyPreview>(this)),
      m_placement(new OuterPlacement(this)),
      m_capture(std::make_unique<capture::CaptureController>([this] { return outerBounds().topLeft(); })),
      m_player(std::make_unique<media::Player>())
{
    connect(m_player.get(), &media::Player::ended, this, [this] { fileEnded(); });
    connect(m_player.get(), &media::Player::errorOccurred, this, [this] { playbackFailed(); });
    connect(m_player.get(), &media::Player::videoSizeChanged, this,
            [this](QSize size) { showPictureSize(size); });
    setObjectName(QStringLiteral("Form0123456789"));
    createLayout();
    m_playlist = std::make_unique<Playlist>(ui.playlistBox, listPath());
    m_resume = std::make_unique<ResumeStore>(resumePath());
    createMenus();
    m_trackMenus = std::make_unique<TrackMenus>(*m_player, ui.subtitlesMenu, ui.audioMenu);
    connectHandlers();
    connectDesktop();
    startUp();
}

MainWindow::~MainWindow()
{
    shutDown();
}

void MainWindow::startUp()
{
    resetVolumeDial();
    resetRateDial();
    fillThemeList();
    loadSettings();
    ui.styleList->setCurrentIndex(m_settings.style);
    applyTheme(m_settings.style);
    bindOutputMeter();
    ui.keepAspectAction->setChecked(true);
    ui.keepAspectButton->setChecked(true);
    ui.captureModeButton->setText(ui.vmr9ModeItem->text());
    m_capture->setMode(capture::Mode::Vmr9);
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    m_resume->load();
    m_playlist->load();
    bool appended = false;
    for (const QString& argument : std::as_const(m_arguments)) {
        // A refused path is reported and skipped. A list file that cannot be written was
        // reported once; the rest are not appended.
        const Playlist::Added result = m_playlist->append(argument);
        appended = appended || result != Playlist::Added::Refused;
        if (result == Playlist::Added::WriteFailed)
            break;
    }
    if (m_playlist->count() > 0) {
        // The last argument's entry, which appending selected (a playlist's first entry), else
        // the list's last.
        if (!appended)
            m_playlist->select(m_playlist->count() - 1);
        playCurrentEntry();
    }
    createDropTarget();
}

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstShown();
    }
}

void MainWindow::firstShown()
{
    // The saved values are the outer bounds, frame included; the frame is known only once
    // the window manager has framed the window, so the placement corrects itself then.
    const Settings& saved = m_settings;
    const QRect bounds = keepOnScreen(saved.left, saved.top, saved.width, saved.height);
    m_placement->place([bounds](const QMargins& frame) { return OuterPlacement::clientFor(bounds, frame); });
    if (m_settings.showNotice && m_notice) {
        // Shown once the window is on screen; the main window waits while it is open.
        QTimer::singleShot(0, this, [this] {
            if (!m_notice)
                return;
            m_notice->exec();
            if (m_notice)
                m_settings.showNotice = m_notice->showNextTime();
        });
    }
}

void MainWindow::setStartupNotice(StartupNotice* notice)
{
    m_notice = notice;
}

void MainWindow::setAboutBox(AboutBox* about)
{
    m_about = about;
}

QRect MainWindow::outerBounds() const
{
    // Closed before the window manager framed it: the bounds it was given.
    if (const auto pending = m_placement->pendingOuter())
        return *pending;
    // A minimized window is stored with its restored rectangle; a maximized one as it is.
    const QMargins frame = m_placement->frameMargins();
    return (isMinimized() ? normalGeometry() : geometry()).marginsAdded(frame);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (!canClose()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    Q_EMIT closed();
}

bool MainWindow::canClose()
{
    return saveSettings();
}

void MainWindow::shutDown()
{
    destroyDropTarget();
    releaseGraph();
    releaseDesktop();
}

long MainWindow::receiveHandOver(const HandOverData* data)
{
    if (data) {
        if (const auto path = handOverText(*data))
            addToPlaylist(*path);
    }
    return 1;
}

QString MainWindow::statusText(int i) const
{
    return ui.statusPanels[i]->text();
}

void MainWindow::setStatusText(int i, const QString& text)
{
    ui.statusPanels[i]->setText(text);
}

QString MainWindow::settingsPath() const
{
    // In the files' folder, named after the executable.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return QDir(m_appDir).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

QString MainWindow::listPath() const
{
    return QDir(m_appDir).filePath(QStringLiteral("kinovueCOMBO.txt"));
}

void MainWindow::connectHandlers()
{
    connect(ui.playAction, &QAction::triggered, this, [this] { play(); });
    connect(ui.pauseAction, &QAction::triggered, this, [this] { pause(); });
    connect(ui.stopAction, &QAction::triggered, this, [this] { stop(); });
    connect(ui.openAction, &QAction::triggered, this, [this] { openFile(); });
    connect(ui.removeAction, &QAction::triggered, this, [this] { removeEntry(); });
    connect(ui.clearAction, &QAction::triggered, this, [this] { clearPlaylist(); });
    connect(ui.aboutAction, &QAction::triggered, this, [this] { showAbout(); });
    connect(ui.keepAspectAction, &QAction::triggered, this, [this] { applyKeepAspect(); });
    connect(ui.moveUpButton, &QToolButton::clicked, this, [this] { moveEntryUp(); });
    connect(ui.moveDownButton, &QToolButton::clicked, this, [this] { moveEntryDown(); });
    connect(ui.moveUpItem, &QAction::triggered, this, [this] { moveEntryUp(); });
    connect(ui.moveDownItem, &QAction::triggered, this, [this] { moveEntryDown(); });
    connect(ui.removeItem, &QAction::triggered, this, [this] { removeEntry(); });
    connect(ui.clearItem, &QAction::triggered, this, [this] { clearPlaylist(); });
    // A user's pick only: setting the selection from code must not open anything.
    connect(ui.playlistBox, &QComboBox::activated, this, [this] { entryChosen(); });
    connect(ui.styleList, &QComboBox::activated, this, [this] { themeChosen(); });
    connect(ui.positionTimer, &QTimer::timeout, this, [this] { updatePosition(); });
    connect(ui.meterTimer, &QTimer::timeout, this, [this] { updateMeter(); });
    connect(ui.volumeDial, &Knob::changed, this, [this] { applyVolume(ui.volumeDial->Position()); });
    connect(ui.rateDial, &Knob::changed, this, [this] { applyRate(ui.rateDial->Position()); });
    // The dial's own handling has run before these.
    connect(ui.volumeDial, &Knob::mousePressed, this,
            [this](Qt::MouseButton, Qt::MouseButtons buttons, QPoint) { volumeDialPressed(buttons); });
    connect(ui.rateDial, &Knob::mousePressed, this,
            [this](Qt::MouseButton, Qt::MouseButtons buttons, QPoint) { rateDialPressed(buttons); });
    connect(ui.volumeDial, &Knob::wheelTurned, this, [this](int delta) { volumeDialWheel(delta); });
    connect(ui.rateDial, &Knob::wheelTurned, this, [this](int delta) { rateDialWheel(delta); });

    connect(ui.seekSlider, &QSlider::valueChanged, this, [this] { seekBarMoved(); });
    connect(ui.videoPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ui.contextMenu->popup(ui.videoPanel->mapToGlobal(pos)); });
    // The full-screen picture stands for the whole panel: a release anywhere over it is a click.
    ui.videoPanel->setCoversScreen([this] { return m_player->isFullScreen(); });
    connect(ui.videoPanel, &VideoPanel::resized, this, [this] { videoPanelResized(); });
    connect(ui.videoPanel, &VideoPanel::pressed, this,
            [this](Qt::MouseButton button) { videoPressed(button); });
    connect(ui.videoPanel, &VideoPanel::clicked, this, [this] { videoClicked(); });
    connect(ui.seekProgressBar, &SeekProgressBar::pressed, this,
            [this](Qt::MouseButtons buttons, int x) { progressBarPressed(buttons, x); });
    connect(ui.seekProgressBar, &SeekProgressBar::entered, this, [this] { progressBarEntered(); });
    connect(ui.seekProgressBar, &SeekProgressBar::hovered, this,
            [this](int x, int y) { progressBarHovered(x, y); });
    connect(ui.seekProgressBar, &SeekProgressBar::left, this, [this] { progressBarLeft(); });
    qApp->installEventFilter(m_keyPreview.get());
    // The seek bar holds the focus, and swallows the keys the window has acted on; the two lists
    // would take Up, Down, Home, End and the page keys as a choice, so they get the focus only
    // from the user.
    new FocusHome(ui.seekSlider, {ui.styleList, ui.playlistBox}, this);
    ui.seekSlider->setFocus(Qt::OtherFocusReason);
    connect(ui.fullScreenAction, &QAction::triggered, this, [this] { toggleFullScreen(); });
    connect(ui.captureAction, &QAction::triggered, this, [this] { captureCommand(); });
    const std::pair<QAction*, QAction*> captureModes[] = {
        {ui.vmr9ModeItem, ui.contextVmr9ModeItem},
        {ui.vmr7ModeItem, ui.contextVmr7ModeItem},
        {ui.videoRendererModeItem, ui.contextVideoRendererModeItem},
        {ui.mediaDetectorModeItem, ui.contextMediaDetectorModeItem}};
    for (int i = 0; i < 4; ++i) {
        const auto mode = static_cast<capture::Mode>(i);
        connect(captureModes[i].first, &QAction::triggered, this,
                [this, mode] { chooseCaptureMode(mode, false); });
        connect(captureModes[i].second, &QAction::triggered, this,
                [this, mode] { chooseCaptureMode(mode, true); });
    }
    ui.seekProgressBar->setMouseTracking(true);
    connect(ui.keepAspectItem, &QAction::triggered, this, [this] { toggleAspectFromMenu(); });
    connect(ui.contextMenu, &QMenu::aboutToShow, this, [this] { prepareContextMenu(); });
    connect(ui.contextMenu, &QMenu::aboutToShow, m_trackMenus.get(), &TrackMenus::fill);
    connectTools();
    ui.positionTimer->start();
    ui.meterTimer->start();
}
