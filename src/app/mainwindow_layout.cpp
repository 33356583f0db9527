// The main window's controls, menus and actions, as the layout lays them out.
#include "app/mainwindow.h"

#include "widgets/knob.h"
#include "widgets/progressbar.h"
#include "widgets/videopanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QAction* action(QObject* parent, const char* name, const QString& caption)
{
    return named(new QAction(caption, parent), name);
}

// A tool button as narrow as its caption allows, measured in the style and font it has now:
// themes differ in frames and may differ in fonts, and the whole bar has to fit the default
// window width in every one of them. A button with a menu shows one of the menu's item names
// at a time and fits the widest, so that the bar does not shift when the caption changes.
class CaptionButton : public QToolButton
{
    static constexpr int MenuArrowRoom = 8;

public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        QSize size = QToolButton::sizeHint();
        size.setWidth(fittedWidth());
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int fittedWidth() const
    {
        QStringList captions{text()};
        if (menu()) {
            for (const QAction* item : menu()->actions())
                captions << item->text();
        }
        const QFontMetrics metrics = fontMetrics();
        int widest = 0;
        for (const QString& caption : std::as_const(captions))
            widest = std::max(widest, metrics.horizontalAdvance(caption));
        // The caption is drawn inside the button's frame, a pixel clear of it.
        int side = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 1;
        if (menu()) {
            // The menu arrow sits in the right-hand corner: the indicator less its margins, at
            // least the 6-pixel arrow the base style draws (a theme's style sheet reports no size
            // for it, and leaves the drawing to the base style). The caption stays centred, so
            // both sides keep that room.
            const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
            side = std::max({side, indicator - 4, MenuArrowRoom});
        }
        return widest + 2 * side;
    }
};

// A tool button that runs `act` but shows its own caption and hint, as the layout asks (a
// default action would replace them with the action's own texts). A checkable action keeps
// the button's down state in step with its checked state.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                        QAction* act = nullptr)
{
    auto* b = named(new CaptionButton(bar), name);
    if (act) {
        b->setCheckable(act->isCheckable());
        QObject::connect(b, &QToolButton::clicked, act, [act, b] {
            act->trigger();
            b->setChecked(act->isChecked());
        });
        if (act->isCheckable())
            QObject::connect(act, &QAction::toggled, b, &QToolButton::setChecked);
    }
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Tool-bar buttons never hold the keyboard focus, so a key never presses one: Space and the
    // arrows do only what the window's key handling says.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bar->addWidget(b);
    return b;
}

// A drop-down list that, like the platform's, opens on Alt+Down or F4 and ignores Space.
class DropDownList : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Space) {
            e->ignore();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
};

void separator(QToolBar* bar)
{
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(8);
    bar->addWidget(gap);
}

} // namespace

void MainWindow::createLayout()
{
    setWindowTitle(QStringLiteral("Kinovue"));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);

    createActions();
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    createToolBar(column);
    createListRow(column);
    createVideoPanel(column);
    ui.bottomRow = named(new QWidget(central), "Panel2");
    ui.bottomRow->setFixedHeight(50);
    column->addWidget(ui.bottomRow);
    auto* bottom = new QHBoxLayout(ui.bottomRow);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);

    createDials(bottom);
    createMeterBars(bottom);
    createSeekBars(bottom);
    createStatusBar();
    ui.positionTimer = named(new QTimer(this), "Timer1");
    ui.positionTimer->setInterval(100);
    ui.meterTimer = named(new QTimer(this), "Timer2");
    ui.meterTimer->setInterval(50);

    resize(892, 645);
}

// The commands shared by the tool bar, the menus and the keys.
void MainWindow::createActions()
{
    ui.openAction = action(this, "acOpen", QStringLiteral("開く"));
    ui.playAction = action(this, "acPlay", QStringLiteral("再生"));
    ui.pauseAction = action(this, "acPause", QStringLiteral("ポーズ"));
    ui.stopAction = action(this, "acStop", QStringLiteral("停止"));
    ui.removeAction = action(this, "acDelete", QStringLiteral("外す"));
    ui.clearAction = action(this, "acClear", QStringLiteral("クリア"));
    ui.keepAspectAction = action(this, "CheckBox_KeepAspect", QStringLiteral("acCeckBox"));
    ui.keepAspectAction->setCheckable(true);
    ui.aboutAction = action(this, "acAbout", QStringLiteral("アバウト"));
    ui.captureAction = action(this, "acSave", QStringLiteral("キャプチャ"));
    ui.fullScreenAction = action(this, "acFull", QStringLiteral("Full"));
}

// The tool bar along the top.
void MainWindow::createToolBar(QVBoxLayout* column)
{
    ui.toolBar = named(new QToolBar(column->parentWidget()), "ToolBar1");
    ui.toolBar->setFixedHeight(31);
    ui.toolBar->setMovable(false);
    column->addWidget(ui.toolBar);
    ui.openButton = toolButton(ui.toolBar, "tbOpen", QStringLiteral("開く"),
                               QStringLiteral("メディアファイルオープン"), ui.openAction);
    ui.playButton = toolButton(ui.toolBar, "tbPlay", QStringLiteral("再生"), {}, ui.playAction);
    ui.pauseButton = toolButton(ui.toolBar, "tbPause", QStringLiteral("ポーズ"), {}, ui.pauseAction);
    ui.stopButton = toolButton(ui.toolBar, "tbStop", QStringLiteral("停止"),
                               QStringLiteral("先頭へ巻き戻して停止"), ui.stopAction);
    separator(ui.toolBar);
    ui.moveUpButton = toolButton(ui.toolBar, "tbUehe", QStringLiteral("上へ"),
                                 QStringLiteral("現在のファイルを一つ上の順番に移動"));
    ui.moveDownButton = toolButton(ui.toolBar, "tbSitahe", QStringLiteral("下へ"),
                                   QStringLiteral("現在のファイルを一つ下の順番に移動"));
    ui.removeButton = toolButton(ui.toolBar, "tbDelete", QStringLiteral("外す"),
                                 QStringLiteral("現在のファイルをリストから外す"), ui.removeAction);
    ui.clearButton = toolButton(ui.toolBar, "tbClear", QStringLiteral("クリア"),
                                QStringLiteral("ファイルリスト全クリア"), ui.clearAction);
    ui.captureModeButton = toolButton(ui.toolBar, "tbSelect", QStringLiteral("形式"),
                                      QStringLiteral("画像キャプチャー形式選択"));
    ui.captureButton = toolButton(ui.toolBar, "tbCapture", QStringLiteral("キャプチャ"),
                                  QStringLiteral("画像キャプチャ"), ui.captureAction);
    separator(ui.toolBar);
    ui.fullScreenButton = toolButton(ui.toolBar, "tbFull", QStringLiteral("全画面"),
                                     QStringLiteral("フルスクリーン(解除はEscキー)"), ui.fullScreenAction);
    ui.keepAspectButton = toolButton(ui.toolBar, "tbAspect", QStringLiteral("アスペクト"),
                                     QStringLiteral("アスペクト比のOn/Off"), ui.keepAspectAction);
    ui.styleList = named(new DropDownList(ui.toolBar), "cbxStyle");
    ui.styleList->setToolTip(QStringLiteral("フォームスタイル"));
    // Wide enough for the longest style name in the style it has now (the box measures itself
    // again when the style or font changes), so that every name shows whole.
    ui.styleList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui.styleList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui.styleList->setMaxVisibleItems(20);
    ui.styleList->view()->setMinimumWidth(150);
    ui.toolBar->addWidget(ui.styleList);
    separator(ui.toolBar);
    ui.aboutButton = toolButton(ui.toolBar, "tbAbout", QStringLiteral("アバウト"),
                                QStringLiteral("アバウト＆ヘルプ"), ui.aboutAction);
}

// The playlist's drop-down list under the tool bar.
void MainWindow::createListRow(QVBoxLayout* column)
{
    ui.listRow = named(new QWidget(column->parentWidget()), "Panel1");
    ui.listRow->setFixedHeight(25);
    auto* row = new QHBoxLayout(ui.listRow);
    row->setContentsMargins(0, 0, 0, 0);
    ui.playlistBox = named(new DropDownList(ui.listRow), "ComboBox1");
    ui.playlistBox->setToolTip(QStringLiteral("メディアファイルのフルパス名"));
    ui.playlistBox->setEditable(false);
    row->addWidget(ui.playlistBox);
    column->addWidget(ui.listRow);
}

// The panel the picture is shown in.
void MainWindow::createVideoPanel(QVBoxLayout* column)
{
    ui.videoPanel = named(new VideoPanel(column->parentWidget()), "Panel_Video");
    // Seen wherever no picture covers the panel: how to get one there.
    ui.videoPanel->setText(QStringLiteral("メディアファイルを開くか、ここにドロップしてください。"));
    ui.videoPanel->setAlignment(Qt::AlignCenter);
    ui.videoPanel->setFrameShape(QFrame::NoFrame);
    ui.videoPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ui.videoPanel->setMinimumSize(1, 1);
    ui.videoPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.videoPanel->setAttribute(Qt::WA_AlwaysShowToolTips, false);
    column->addWidget(ui.videoPanel, 1);
}

// The rate and volume dials at the bottom left.
void MainWindow::createDials(QHBoxLayout* bottom)
{
    ui.dialsPanel = named(new QWidget(ui.bottomRow), "Panel4");
    ui.dialsPanel->setFixedWidth(89);
    ui.rateDial = named(new Knob(ui.dialsPanel), "knbSokudo");
    ui.rateDial->setGeometry(2, 4, 40, 40);
    ui.rateDial->setMin(1);
    ui.rateDial->setMax(50);
    ui.rateDial->setPosition(10);
    ui.volumeDial = named(new Knob(ui.dialsPanel), "knbOnryo");
    ui.volumeDial->setGeometry(45, 4, 40, 40);
    ui.volumeDial->setMin(0);
    ui.volumeDial->setMax(100);
    ui.volumeDial->setPosition(0);
    bottom->addWidget(ui.dialsPanel);
}

// The output level bars beside the dials.
void MainWindow::createMeterBars(QHBoxLayout* bottom)
{
    ui.meterPanel = named(new QWidget(ui.bottomRow), "Panel3");
    ui.meterPanel->setFixedWidth(42);
    ui.leftLevelBar = named(new QProgressBar(ui.meterPanel), "pbarVolL");
    ui.rightLevelBar = named(new QProgressBar(ui.meterPanel), "pbarVolR");
    int x = 1;
    for (QProgressBar* bar : {ui.leftLevelBar, ui.rightLevelBar}) {
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setGeometry(x, 1, 20, 48);
        x += 20;
    }
    ui.leftLevelBar->setToolTip(QStringLiteral("音量 L"));
    ui.rightLevelBar->setToolTip(QStringLiteral("音量 R"));
    bottom->addWidget(ui.meterPanel);
}

// The seek bar and the progress bar that fill the rest of the bottom row.
void MainWindow::createSeekBars(QHBoxLayout* bottom)
{
    ui.seekPanel = named(new QWidget(ui.bottomRow), "Panel5");
    auto* bars = new QVBoxLayout(ui.seekPanel);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    ui.seekSlider = named(new QSlider(Qt::Horizontal, ui.seekPanel), "TrackBar1");
    ui.seekSlider->setToolTip(QStringLiteral("シークバー"));
    ui.seekSlider->setFixedHeight(30);
    ui.seekSlider->setPageStep(5);
    ui.seekSlider->setRange(0, 0);
    ui.seekSlider->setTickPosition(QSlider::TicksBelow);
    ui.seekProgressBar = named(new SeekProgressBar(ui.seekPanel), "ProgressBar1");
    ui.seekProgressBar->setFixedHeight(20);
    ui.seekProgressBar->setRange(0, 0);
    ui.seekProgressBar->setValue(0);
    ui.seekProgressBar->setTextVisible(false);
    bars->addWidget(ui.seekSlider);
    bars->addWidget(ui.seekProgressBar);
    bottom->addWidget(ui.seekPanel, 1);
}

// The status bar's three panels.
void MainWindow::createStatusBar()
{
    ui.statusLine = named(new QStatusBar(this), "stBar1");
    ui.statusLine->setFixedHeight(25);
    ui.statusLine->setToolTip(QStringLiteral("画像サイズ ｜ 再生時間"));
    ui.statusLine->setSizeGripEnabled(false);
    const int widths[3] = {70, 100, 50};
    for (int i = 0; i < 3; ++i) {
        ui.statusPanels[i] = new QLabel(ui.statusLine);
        ui.statusPanels[i]->setObjectName(QStringLiteral("stBar1Panel%1").arg(i));
        ui.statusPanels[i]->setMinimumWidth(widths[i]);
        ui.statusLine->addWidget(ui.statusPanels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(ui.statusLine);
}

void MainWindow::createMenus()
{
    ui.captureModeMenu = named(new QMenu(this), "pmenuVMR");
    ui.vmr9ModeItem = ui.captureModeMenu->addAction(QStringLiteral("VMR9"));
    ui.vmr7ModeItem = ui.captureModeMenu->addAction(QStringLiteral("VMR7"));
    ui.videoRendererModeItem = ui.captureModeMenu->addAction(QStringLiteral("VIDEO"));
    ui.mediaDetectorModeItem = ui.captureModeMenu->addAction(QStringLiteral("MEDIA"));
    ui.vmr9ModeItem->setObjectName(QStringLiteral("pmVMR9"));
    ui.vmr7ModeItem->setObjectName(QStringLiteral("pmVMR7"));
    ui.videoRendererModeItem->setObjectName(QStringLiteral("pmVideo"));
    ui.mediaDetectorModeItem->setObjectName(QStringLiteral("pmMedia"));
    ui.videoRendererModeItem->setToolTip(QStringLiteral("ビデオレンダラ"));
    ui.mediaDetectorModeItem->setToolTip(QStringLiteral("メディアディテクタ"));
    ui.captureModeMenu->setToolTipsVisible(true);
    ui.captureModeButton->setMenu(ui.captureModeMenu);
    ui.captureModeButton->setPopupMode(QToolButton::InstantPopup);
    // Now sized for the widest mode name and the menu arrow.
    ui.captureModeButton->updateGeometry();

    ui.contextMenu = named(new QMenu(this), "pMenuMain");
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, QAction* runs = nullptr) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (runs)
            connect(a, &QAction::triggered, runs, &QAction::trigger);
        return a;
    };
    ui.openItem = item(ui.contextMenu, "pmOpen", QStringLiteral("メディアファイルを開く"), ui.openAction);
    ui.playItem = item(ui.contextMenu, "pmPlay", QStringLiteral("再生"), ui.playAction);
    ui.pauseItem = item(ui.contextMenu, "pmPause", QStringLiteral("ポーズ"), ui.pauseAction);
    ui.stopItem = item(ui.contextMenu, "pmStop", QStringLiteral("先頭へ巻き戻して停止"), ui.stopAction);
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    ui.moveUpItem = item(ui.contextMenu, "pmUehe", QStringLiteral("現在のファイルを一つ上へ移動"));
    ui.moveDownItem = item(ui.contextMenu, "pmSitahe", QStringLiteral("現在のファイルを一つ下へ移動"));
    ui.removeItem = item(ui.contextMenu, "pmSakujo", QStringLiteral("現在のファイルをリストから外す"));
    ui.clearItem = item(ui.contextMenu, "pmAllClear", QStringLiteral("ファイルリストをオールクリアする"));
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    ui.contextCaptureModeMenu =
        named(ui.contextMenu->addMenu(QStringLiteral("画像キャプチャー形式")), "pmSelectVMR");
    ui.contextVmr9ModeItem = item(ui.contextCaptureModeMenu, "pmSubSeleVMR9", QStringLiteral("VMR9"));
    ui.contextVmr7ModeItem = item(ui.contextCaptureModeMenu, "pmSubSeleVMR7", QStringLiteral("VMR7"));
    ui.contextVideoRendererModeItem =
        item(ui.contextCaptureModeMenu, "pmSubSeleBideo", QStringLiteral("VIDEO"));
    ui.contextMediaDetectorModeItem =
        item(ui.contextCaptureModeMenu, "pmSubSeleMedia", QStringLiteral("MEDIA"));
    ui.captureItem = item(ui.contextMenu, "pmSave", QStringLiteral("画面キャプチャ"), ui.captureAction);
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    ui.fullScreenItem = item(ui.contextMenu, "pmFull", QStringLiteral("全画面"), ui.fullScreenAction);
    ui.keepAspectItem = item(ui.contextMenu, "pmAspectSel", QStringLiteral("アスペクト"));
    ui.keepAspectItem->setCheckable(true);
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    ui.aboutItem = item(ui.contextMenu, "pmAbout", QStringLiteral("アバウト"), ui.aboutAction);
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    ui.subtitlesMenu = named(ui.contextMenu->addMenu(QStringLiteral("字幕")), "pmenuSubtitles");
    ui.audioMenu = named(ui.contextMenu->addMenu(QStringLiteral("音声")), "pmenuAudio");
    createToolMenus();
}
