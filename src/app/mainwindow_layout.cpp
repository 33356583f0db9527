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
    ui.Panel2 = named(new QWidget(central), "Panel2");
    ui.Panel2->setFixedHeight(50);
    column->addWidget(ui.Panel2);
    auto* bottom = new QHBoxLayout(ui.Panel2);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);

    createDials(bottom);
    createMeterBars(bottom);
    createSeekBars(bottom);
    createStatusBar();
    ui.Timer1 = named(new QTimer(this), "Timer1");
    ui.Timer1->setInterval(100);
    ui.Timer2 = named(new QTimer(this), "Timer2");
    ui.Timer2->setInterval(50);

    resize(892, 645);
}

// The commands shared by the tool bar, the menus and the keys.
void MainWindow::createActions()
{
    ui.acOpen = action(this, "acOpen", QStringLiteral("開く"));
    ui.acPlay = action(this, "acPlay", QStringLiteral("再生"));
    ui.acPause = action(this, "acPause", QStringLiteral("ポーズ"));
    ui.acStop = action(this, "acStop", QStringLiteral("停止"));
    ui.acDelete = action(this, "acDelete", QStringLiteral("外す"));
    ui.acClear = action(this, "acClear", QStringLiteral("クリア"));
    ui.CheckBox_KeepAspect = action(this, "CheckBox_KeepAspect", QStringLiteral("acCeckBox"));
    ui.CheckBox_KeepAspect->setCheckable(true);
    ui.acAbout = action(this, "acAbout", QStringLiteral("アバウト"));
    ui.acSave = action(this, "acSave", QStringLiteral("キャプチャ"));
    ui.acFull = action(this, "acFull", QStringLiteral("Full"));
}

// The tool bar along the top.
void MainWindow::createToolBar(QVBoxLayout* column)
{
    ui.ToolBar1 = named(new QToolBar(column->parentWidget()), "ToolBar1");
    ui.ToolBar1->setFixedHeight(31);
    ui.ToolBar1->setMovable(false);
    column->addWidget(ui.ToolBar1);
    ui.tbOpen = toolButton(ui.ToolBar1, "tbOpen", QStringLiteral("開く"),
                           QStringLiteral("メディアファイルオープン"), ui.acOpen);
    ui.tbPlay = toolButton(ui.ToolBar1, "tbPlay", QStringLiteral("再生"), {}, ui.acPlay);
    ui.tbPause = toolButton(ui.ToolBar1, "tbPause", QStringLiteral("ポーズ"), {}, ui.acPause);
    ui.tbStop = toolButton(ui.ToolBar1, "tbStop", QStringLiteral("停止"),
                           QStringLiteral("先頭へ巻き戻して停止"), ui.acStop);
    separator(ui.ToolBar1);
    ui.tbUehe = toolButton(ui.ToolBar1, "tbUehe", QStringLiteral("上へ"),
                           QStringLiteral("現在のファイルを一つ上の順番に移動"));
    ui.tbSitahe = toolButton(ui.ToolBar1, "tbSitahe", QStringLiteral("下へ"),
                             QStringLiteral("現在のファイルを一つ下の順番に移動"));
    ui.tbDelete = toolButton(ui.ToolBar1, "tbDelete", QStringLiteral("外す"),
                             QStringLiteral("現在のファイルをリストから外す"), ui.acDelete);
    ui.tbClear = toolButton(ui.ToolBar1, "tbClear", QStringLiteral("クリア"),
                            QStringLiteral("ファイルリスト全クリア"), ui.acClear);
    ui.tbSelect = toolButton(ui.ToolBar1, "tbSelect", QStringLiteral("形式"),
                             QStringLiteral("画像キャプチャー形式選択"));
    ui.tbCapture = toolButton(ui.ToolBar1, "tbCapture", QStringLiteral("キャプチャ"),
                              QStringLiteral("画像キャプチャ"), ui.acSave);
    separator(ui.ToolBar1);
    ui.tbFull = toolButton(ui.ToolBar1, "tbFull", QStringLiteral("全画面"),
                           QStringLiteral("フルスクリーン(解除はEscキー)"), ui.acFull);
    ui.tbAspect = toolButton(ui.ToolBar1, "tbAspect", QStringLiteral("アスペクト"),
                             QStringLiteral("アスペクト比のOn/Off"), ui.CheckBox_KeepAspect);
    ui.cbxStyle = named(new DropDownList(ui.ToolBar1), "cbxStyle");
    ui.cbxStyle->setToolTip(QStringLiteral("フォームスタイル"));
    // Wide enough for the longest style name in the style it has now (the box measures itself
    // again when the style or font changes), so that every name shows whole.
    ui.cbxStyle->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui.cbxStyle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui.cbxStyle->setMaxVisibleItems(20);
    ui.cbxStyle->view()->setMinimumWidth(150);
    ui.ToolBar1->addWidget(ui.cbxStyle);
    separator(ui.ToolBar1);
    ui.tbAbout = toolButton(ui.ToolBar1, "tbAbout", QStringLiteral("アバウト"),
                            QStringLiteral("アバウト＆ヘルプ"), ui.acAbout);
}

// The playlist's drop-down list under the tool bar.
void MainWindow::createListRow(QVBoxLayout* column)
{
    ui.Panel1 = named(new QWidget(column->parentWidget()), "Panel1");
    ui.Panel1->setFixedHeight(25);
    auto* row = new QHBoxLayout(ui.Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    ui.ComboBox1 = named(new DropDownList(ui.Panel1), "ComboBox1");
    ui.ComboBox1->setToolTip(QStringLiteral("メディアファイルのフルパス名"));
    ui.ComboBox1->setEditable(false);
    row->addWidget(ui.ComboBox1);
    column->addWidget(ui.Panel1);
}

// The panel the picture is shown in.
void MainWindow::createVideoPanel(QVBoxLayout* column)
{
    ui.Panel_Video = named(new VideoPanel(column->parentWidget()), "Panel_Video");
    // Seen wherever no picture covers the panel: how to get one there.
    ui.Panel_Video->setText(QStringLiteral("メディアファイルを開くか、ここにドロップしてください。"));
    ui.Panel_Video->setAlignment(Qt::AlignCenter);
    ui.Panel_Video->setFrameShape(QFrame::NoFrame);
    ui.Panel_Video->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ui.Panel_Video->setMinimumSize(1, 1);
    ui.Panel_Video->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.Panel_Video->setAttribute(Qt::WA_AlwaysShowToolTips, false);
    column->addWidget(ui.Panel_Video, 1);
}

// The rate and volume dials at the bottom left.
void MainWindow::createDials(QHBoxLayout* bottom)
{
    ui.Panel4 = named(new QWidget(ui.Panel2), "Panel4");
    ui.Panel4->setFixedWidth(89);
    ui.knbSokudo = named(new Knob(ui.Panel4), "knbSokudo");
    ui.knbSokudo->setGeometry(2, 4, 40, 40);
    ui.knbSokudo->setMin(1);
    ui.knbSokudo->setMax(50);
    ui.knbSokudo->setPosition(10);
    ui.knbOnryo = named(new Knob(ui.Panel4), "knbOnryo");
    ui.knbOnryo->setGeometry(45, 4, 40, 40);
    ui.knbOnryo->setMin(0);
    ui.knbOnryo->setMax(100);
    ui.knbOnryo->setPosition(0);
    bottom->addWidget(ui.Panel4);
}

// The output level bars beside the dials.
void MainWindow::createMeterBars(QHBoxLayout* bottom)
{
    ui.Panel3 = named(new QWidget(ui.Panel2), "Panel3");
    ui.Panel3->setFixedWidth(42);
    ui.pbarVolL = named(new QProgressBar(ui.Panel3), "pbarVolL");
    ui.pbarVolR = named(new QProgressBar(ui.Panel3), "pbarVolR");
    int x = 1;
    for (QProgressBar* bar : {ui.pbarVolL, ui.pbarVolR}) {
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setGeometry(x, 1, 20, 48);
        x += 20;
    }
    ui.pbarVolL->setToolTip(QStringLiteral("音量 L"));
    ui.pbarVolR->setToolTip(QStringLiteral("音量 R"));
    bottom->addWidget(ui.Panel3);
}

// The seek bar and the progress bar that fill the rest of the bottom row.
void MainWindow::createSeekBars(QHBoxLayout* bottom)
{
    ui.Panel5 = named(new QWidget(ui.Panel2), "Panel5");
    auto* bars = new QVBoxLayout(ui.Panel5);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    ui.TrackBar1 = named(new QSlider(Qt::Horizontal, ui.Panel5), "TrackBar1");
    ui.TrackBar1->setToolTip(QStringLiteral("シークバー"));
    ui.TrackBar1->setFixedHeight(30);
    ui.TrackBar1->setPageStep(5);
    ui.TrackBar1->setRange(0, 0);
    ui.TrackBar1->setTickPosition(QSlider::TicksBelow);
    ui.ProgressBar1 = named(new SeekProgressBar(ui.Panel5), "ProgressBar1");
    ui.ProgressBar1->setFixedHeight(20);
    ui.ProgressBar1->setRange(0, 0);
    ui.ProgressBar1->setValue(0);
    ui.ProgressBar1->setTextVisible(false);
    bars->addWidget(ui.TrackBar1);
    bars->addWidget(ui.ProgressBar1);
    bottom->addWidget(ui.Panel5, 1);
}

// The status bar's three panels.
void MainWindow::createStatusBar()
{
    ui.stBar1 = named(new QStatusBar(this), "stBar1");
    ui.stBar1->setFixedHeight(25);
    ui.stBar1->setToolTip(QStringLiteral("画像サイズ ｜ 再生時間"));
    ui.stBar1->setSizeGripEnabled(false);
    const int widths[3] = {70, 100, 50};
    for (int i = 0; i < 3; ++i) {
        ui.stPanels[i] = new QLabel(ui.stBar1);
        ui.stPanels[i]->setObjectName(QStringLiteral("stBar1Panel%1").arg(i));
        ui.stPanels[i]->setMinimumWidth(widths[i]);
        ui.stBar1->addWidget(ui.stPanels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(ui.stBar1);
}

void MainWindow::createMenus()
{
    ui.pmenuVMR = named(new QMenu(this), "pmenuVMR");
    ui.pmVMR9 = ui.pmenuVMR->addAction(QStringLiteral("VMR9"));
    ui.pmVMR7 = ui.pmenuVMR->addAction(QStringLiteral("VMR7"));
    ui.pmVideo = ui.pmenuVMR->addAction(QStringLiteral("VIDEO"));
    ui.pmMedia = ui.pmenuVMR->addAction(QStringLiteral("MEDIA"));
    ui.pmVMR9->setObjectName(QStringLiteral("pmVMR9"));
    ui.pmVMR7->setObjectName(QStringLiteral("pmVMR7"));
    ui.pmVideo->setObjectName(QStringLiteral("pmVideo"));
    ui.pmMedia->setObjectName(QStringLiteral("pmMedia"));
    ui.pmVideo->setToolTip(QStringLiteral("ビデオレンダラ"));
    ui.pmMedia->setToolTip(QStringLiteral("メディアディテクタ"));
    ui.pmenuVMR->setToolTipsVisible(true);
    ui.tbSelect->setMenu(ui.pmenuVMR);
    ui.tbSelect->setPopupMode(QToolButton::InstantPopup);
    // Now sized for the widest mode name and the menu arrow.
    ui.tbSelect->updateGeometry();

    ui.pMenuMain = named(new QMenu(this), "pMenuMain");
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, QAction* runs = nullptr) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (runs)
            connect(a, &QAction::triggered, runs, &QAction::trigger);
        return a;
    };
    ui.pmOpen = item(ui.pMenuMain, "pmOpen", QStringLiteral("メディアファイルを開く"), ui.acOpen);
    ui.pmPlay = item(ui.pMenuMain, "pmPlay", QStringLiteral("再生"), ui.acPlay);
    ui.pmPause = item(ui.pMenuMain, "pmPause", QStringLiteral("ポーズ"), ui.acPause);
    ui.pmStop = item(ui.pMenuMain, "pmStop", QStringLiteral("先頭へ巻き戻して停止"), ui.acStop);
    ui.pMenuMain->addSeparator()->setObjectName(QStringLiteral("N3"));
    ui.pmUehe = item(ui.pMenuMain, "pmUehe", QStringLiteral("現在のファイルを一つ上へ移動"));
    ui.pmSitahe = item(ui.pMenuMain, "pmSitahe", QStringLiteral("現在のファイルを一つ下へ移動"));
    ui.pmSakujo = item(ui.pMenuMain, "pmSakujo", QStringLiteral("現在のファイルをリストから外す"));
    ui.pmAllClear = item(ui.pMenuMain, "pmAllClear", QStringLiteral("ファイルリストをオールクリアする"));
    ui.pMenuMain->addSeparator()->setObjectName(QStringLiteral("N4"));
    ui.pmSelectVMR = named(ui.pMenuMain->addMenu(QStringLiteral("画像キャプチャー形式")), "pmSelectVMR");
    ui.pmSubSeleVMR9 = item(ui.pmSelectVMR, "pmSubSeleVMR9", QStringLiteral("VMR9"));
    ui.pmSubSeleVMR7 = item(ui.pmSelectVMR, "pmSubSeleVMR7", QStringLiteral("VMR7"));
    ui.pmSubSeleBideo = item(ui.pmSelectVMR, "pmSubSeleBideo", QStringLiteral("VIDEO"));
    ui.pmSubSeleMedia = item(ui.pmSelectVMR, "pmSubSeleMedia", QStringLiteral("MEDIA"));
    ui.pmSave = item(ui.pMenuMain, "pmSave", QStringLiteral("画面キャプチャ"), ui.acSave);
    ui.pMenuMain->addSeparator()->setObjectName(QStringLiteral("N1"));
    ui.pmFull = item(ui.pMenuMain, "pmFull", QStringLiteral("全画面"), ui.acFull);
    ui.pmAspectSel = item(ui.pMenuMain, "pmAspectSel", QStringLiteral("アスペクト"));
    ui.pmAspectSel->setCheckable(true);
    ui.pMenuMain->addSeparator()->setObjectName(QStringLiteral("N2"));
    ui.pmAbout = item(ui.pMenuMain, "pmAbout", QStringLiteral("アバウト"), ui.acAbout);
    ui.pMenuMain->addSeparator()->setObjectName(QStringLiteral("N5"));
    ui.pmenuSubtitles = named(ui.pMenuMain->addMenu(QStringLiteral("字幕")), "pmenuSubtitles");
    ui.pmenuAudio = named(ui.pMenuMain->addMenu(QStringLiteral("音声")), "pmenuAudio");
}
