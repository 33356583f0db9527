// The main window's life cycle: creation, showing, closing, destruction, and the two
// private messages it answers.
#include "app/unit1.h"

#include "app/handover.h"
#include "capture/capturecontroller.h"
#include "platform/audio/outputmeter.h"
#include "platform/system/filesfolder.h"
#include "player/playersession.h"
#include "playlist/dropfile.h"
#include "playlist/playlist.h"
#include "settings/about.h"
#include "settings/okcancl.h"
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
#include <QMouseEvent>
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
    explicit KeyPreview(TForm0123456789* form) : m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::Wheel)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && m_form->previewInput(widget, e);
    }

private:
    TForm0123456789* m_form;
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

TForm0123456789::TForm0123456789(const QStringList& arguments, const QString& appDir, QWidget* parent)
    : QMainWindow(parent), m_arguments(arguments),
      m_appDir(appDir.isEmpty() ? sys::filesFolder(QCoreApplication::applicationDirPath()) : appDir),
      m_keyPreview(std::make_unique<KeyPreview>(this)), m_placement(new OuterPlacement(this)),
      m_capture(std::make_unique<capture::CaptureController>([this] { return outerBounds().topLeft(); })),
      m_session(std::make_unique<PlayerSession>())
{
    connect(m_session.get(), &PlayerSession::ended, this, [this] { fileEnded(); });
    setObjectName(QStringLiteral("Form0123456789"));
    createLayout();
    m_playlist = std::make_unique<Playlist>(ComboBox1, listPath());
    createMenus();
    connectHandlers();
    FormCreate();
}

TForm0123456789::~TForm0123456789()
{
    FormDestroy();
}

void TForm0123456789::FormCreate()
{
    onryoInit();
    sokudoInit();
    styleSetting(this);
    iniYomu(this);
    cbxStyle->setCurrentIndex(m_settings.style);
    styleHenko(m_settings.style);
    createMeter();
    CheckBox_KeepAspect->setChecked(true);
    tbAspect->setChecked(true);
    tbSelect->setText(pmVMR9->text());
    m_capture->setMode(capture::Mode::Vmr9);
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    m_playlist->load();
    for (const QString& argument : std::as_const(m_arguments)) {
        // A refused path is reported and skipped. A list file that cannot be written was
        // reported once; the rest are not appended.
        if (m_playlist->append(argument) == Playlist::Added::WriteFailed)
            break;
    }
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
        selectPlay(this);
    }
    createDropTarget();
}

void TForm0123456789::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TForm0123456789::FormShow()
{
    // The saved values are the outer bounds, frame included; the frame is known only once
    // the window manager has framed the window, so the placement corrects itself then.
    const QRect& saved = m_settings.bounds;
    const QRect bounds = keepOnScreen(saved.left(), saved.top(), saved.width(), saved.height());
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

void TForm0123456789::setStartupNotice(TOKRightDlg* notice)
{
    m_notice = notice;
}

void TForm0123456789::setAboutBox(TAboutBox* about)
{
    m_about = about;
}

QRect TForm0123456789::outerBounds() const
{
    // Closed before the window manager framed it: the bounds it was given.
    if (const auto pending = m_placement->pendingOuter())
        return *pending;
    // A minimized window is stored with its restored rectangle; a maximized one as it is.
    const QMargins frame = m_placement->frameMargins();
    return (isMinimized() ? normalGeometry() : geometry()).marginsAdded(frame);
}

void TForm0123456789::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    Q_EMIT closed();
}

bool TForm0123456789::FormCloseQuery()
{
    return iniKaku(this);
}

void TForm0123456789::FormDestroy()
{
    destroyDropTarget();
    videoClear(this);
}

long TForm0123456789::WMHandoverFile(const HandOverData* data)
{
    if (data) {
        if (const auto path = handOverText(*data))
            comboTuika(this, *path);
    }
    return 1;
}

bool TForm0123456789::event(QEvent* e)
{
    // Qt keeps its screen list current by itself, so a display change needs no handling
    // here: full screen always asks for the screen the window is on at that moment.
    return QMainWindow::event(e);
}

QString TForm0123456789::statusText(int i) const
{
    return stPanels[i]->text();
}

void TForm0123456789::setStatusText(int i, const QString& text)
{
    stPanels[i]->setText(text);
}

QString TForm0123456789::settingsPath() const
{
    // In the files' folder, named after the executable.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return QDir(m_appDir).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

QString TForm0123456789::listPath() const
{
    return QDir(m_appDir).filePath(QStringLiteral("kinovueCOMBO.txt"));
}

void TForm0123456789::connectHandlers()
{
    connect(acPlay, &QAction::triggered, this, [this] { acPlayExecute(acPlay); });
    connect(acPause, &QAction::triggered, this, [this] { acPauseExecute(acPause); });
    connect(acStop, &QAction::triggered, this, [this] { acStopExecute(acStop); });
    connect(acOpen, &QAction::triggered, this, [this] { acOpenExecute(acOpen); });
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(acDelete); });
    connect(acClear, &QAction::triggered, this, [this] { acClearExecute(acClear); });
    connect(acAbout, &QAction::triggered, this, [this] { acAboutExecute(acAbout); });
    connect(CheckBox_KeepAspect, &QAction::triggered, this,
            [this] { CheckBox_KeepAspectExecute(CheckBox_KeepAspect); });
    connect(tbUehe, &QToolButton::clicked, this, [this] { ueIdou(tbUehe); });
    connect(tbSitahe, &QToolButton::clicked, this, [this] { sitaIdou(tbSitahe); });
    connect(pmUehe, &QAction::triggered, this, [this] { ueIdou(pmUehe); });
    connect(pmSitahe, &QAction::triggered, this, [this] { sitaIdou(pmSitahe); });
    connect(pmSakujo, &QAction::triggered, this, [this] { acDeleteExecute(pmSakujo); });
    connect(pmAllClear, &QAction::triggered, this, [this] { acClearExecute(pmAllClear); });
    // A user's pick only: setting the selection from code must not open anything.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Select(ComboBox1); });
    connect(cbxStyle, &QComboBox::activated, this, [this] { cbxStyleChange(cbxStyle); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    connect(knbOnryo, &TKnob::changed, this, [this] { onryoCyoseiVar(knbOnryo->Position()); });
    connect(knbSokudo, &TKnob::changed, this, [this] { sokudoHenkoVar(knbSokudo->Position()); });
    // The dial's own handling has run before these.
    connect(knbOnryo, &TKnob::mousePressed, this,
            [this](Qt::MouseButton, Qt::MouseButtons buttons, QPoint) { knbOnryoMouseDown(buttons); });
    connect(knbSokudo, &TKnob::mousePressed, this,
            [this](Qt::MouseButton, Qt::MouseButtons buttons, QPoint) { knbSokudoMouseDown(buttons); });
    connect(knbOnryo, &TKnob::wheelTurned, this, [this](int delta) { knbOnryoMouseWheel(delta); });
    connect(knbSokudo, &TKnob::wheelTurned, this, [this](int delta) { knbSokudoMouseWheel(delta); });

    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(TrackBar1); });
    connect(Panel_Video, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pMenuMain->popup(Panel_Video->mapToGlobal(pos)); });
    Panel_Video->installEventFilter(this);
    ProgressBar1->installEventFilter(this);
    qApp->installEventFilter(m_keyPreview.get());
    connect(acFull, &QAction::triggered, this, [this] { acFullExecute(acFull); });
    connect(acSave, &QAction::triggered, this, [this] { acSaveExecute(acSave); });
    connect(pmVMR9, &QAction::triggered, this, [this] { pmVMR9Click(pmVMR9); });
    connect(pmVMR7, &QAction::triggered, this, [this] { pmVMR7Click(pmVMR7); });
    connect(pmVideo, &QAction::triggered, this, [this] { pmVideoClick(pmVideo); });
    connect(pmMedia, &QAction::triggered, this, [this] { pmMediaClick(pmMedia); });
    connect(pmSubSeleVMR9, &QAction::triggered, this, [this] { pmSubSeleVMR9Click(pmSubSeleVMR9); });
    connect(pmSubSeleVMR7, &QAction::triggered, this, [this] { pmSubSeleVMR7Click(pmSubSeleVMR7); });
    connect(pmSubSeleBideo, &QAction::triggered, this, [this] { pmSubSeleBideoClick(pmSubSeleBideo); });
    connect(pmSubSeleMedia, &QAction::triggered, this, [this] { pmSubSeleMediaClick(pmSubSeleMedia); });
    ProgressBar1->setMouseTracking(true);
    connect(pmAspectSel, &QAction::triggered, this, [this] { pmAspectSelClick(pmAspectSel); });
    connect(pMenuMain, &QMenu::aboutToShow, this, [this] { pMenuMainPopup(pMenuMain); });
    Timer1->start();
    Timer2->start();
}

bool TForm0123456789::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Panel_Video) {
        switch (e->type()) {
        case QEvent::Resize:
            Panel_VideoResize(Panel_Video);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            m_videoPressed = mouse->button() == Qt::LeftButton;
            Panel_VideoMouseDown(mouse->button());
            break;
        }
        case QEvent::MouseButtonDblClick:
            m_videoPressed = false;
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            // A click is a left press and release over the panel, or over the picture on it,
            // which in full screen covers the screen and stands for the whole panel.
            const bool fullScreen = m_session->isFullScreen();
            if (mouse->button() == Qt::LeftButton && m_videoPressed &&
                (fullScreen || Panel_Video->rect().contains(mouse->position().toPoint())))
                Panel_VideoClick(Panel_Video);
            m_videoPressed = false;
            break;
        }
        default:
            break;
        }
    } else if (watched == ProgressBar1) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            ProgressBar1MouseDown(mouse->buttons(), qRound(mouse->position().x()));
            break;
        }
        case QEvent::Enter:
            ProgressBar1MouseEnter(ProgressBar1);
            break;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            ProgressBar1MouseMove(ProgressBar1, qRound(mouse->position().x()), qRound(mouse->position().y()));
            break;
        }
        case QEvent::Leave:
            ProgressBar1MouseLeave(ProgressBar1);
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}
