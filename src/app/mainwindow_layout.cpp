// The main window's controls, menus and actions, as the layout lays them out.
#include "app/mainwindow.h"

#include "widgets/knob.h"
#include "widgets/progressbar.h"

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

// A tool button that runs `act` but shows its own caption and hint, as the layout asks (a
// default action would replace them with the action's own texts). A checkable action keeps
// the button's down state in step with its checked state.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                        QAction* act = nullptr)
{
    auto* b = named(new QToolButton(bar), name);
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
    // As narrow as the caption allows, so that the whole bar fits the default window width.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 10);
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
    Panel2 = named(new QWidget(central), "Panel2");
    Panel2->setFixedHeight(50);
    column->addWidget(Panel2);
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);

    createDials(bottom);
    createMeterBars(bottom);
    createSeekBars(bottom);
    createStatusBar();
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(50);

    resize(892, 645);
}

// The commands shared by the tool bar, the menus and the keys.
void MainWindow::createActions()
{
    acOpen = action(this, "acOpen", QStringLiteral("開く"));
    acPlay = action(this, "acPlay", QStringLiteral("再生"));
    acPause = action(this, "acPause", QStringLiteral("ポーズ"));
    acStop = action(this, "acStop", QStringLiteral("停止"));
    acDelete = action(this, "acDelete", QStringLiteral("外す"));
    acClear = action(this, "acClear", QStringLiteral("クリア"));
    CheckBox_KeepAspect = action(this, "CheckBox_KeepAspect", QStringLiteral("acCeckBox"));
    CheckBox_KeepAspect->setCheckable(true);
    acAbout = action(this, "acAbout", QStringLiteral("アバウト"));
    acSave = action(this, "acSave", QStringLiteral("キャプチャ"));
    acFull = action(this, "acFull", QStringLiteral("Full"));
}

// The tool bar along the top.
void MainWindow::createToolBar(QVBoxLayout* column)
{
    ToolBar1 = named(new QToolBar(column->parentWidget()), "ToolBar1");
    ToolBar1->setFixedHeight(31);
    ToolBar1->setMovable(false);
    column->addWidget(ToolBar1);
    tbOpen = toolButton(ToolBar1, "tbOpen", QStringLiteral("開く"),
                        QStringLiteral("メディアファイルオープン"), acOpen);
    tbPlay = toolButton(ToolBar1, "tbPlay", QStringLiteral("再生"), {}, acPlay);
    tbPause = toolButton(ToolBar1, "tbPause", QStringLiteral("ポーズ"), {}, acPause);
    tbStop = toolButton(ToolBar1, "tbStop", QStringLiteral("停止"), QStringLiteral("先頭へ巻き戻して停止"),
                        acStop);
    separator(ToolBar1);
    tbUehe = toolButton(ToolBar1, "tbUehe", QStringLiteral("上へ"),
                        QStringLiteral("現在のファイルを一つ上の順番に移動"));
    tbSitahe = toolButton(ToolBar1, "tbSitahe", QStringLiteral("下へ"),
                          QStringLiteral("現在のファイルを一つ下の順番に移動"));
    tbDelete = toolButton(ToolBar1, "tbDelete", QStringLiteral("外す"),
                          QStringLiteral("現在のファイルをリストから外す"), acDelete);
    tbClear = toolButton(ToolBar1, "tbClear", QStringLiteral("クリア"),
                         QStringLiteral("ファイルリスト全クリア"), acClear);
    tbSelect =
        toolButton(ToolBar1, "tbSelect", QStringLiteral("形式"), QStringLiteral("画像キャプチャー形式選択"));
    tbCapture = toolButton(ToolBar1, "tbCapture", QStringLiteral("キャプチャ"),
                           QStringLiteral("画像キャプチャ"), acSave);
    separator(ToolBar1);
    tbFull = toolButton(ToolBar1, "tbFull", QStringLiteral("全画面"),
                        QStringLiteral("フルスクリーン(解除はEscキー)"), acFull);
    tbAspect = toolButton(ToolBar1, "tbAspect", QStringLiteral("アスペクト"),
                          QStringLiteral("アスペクト比のOn/Off"), CheckBox_KeepAspect);
    cbxStyle = named(new DropDownList(ToolBar1), "cbxStyle");
    cbxStyle->setToolTip(QStringLiteral("フォームスタイル"));
    cbxStyle->setFixedWidth(100);
    cbxStyle->setMaxVisibleItems(20);
    cbxStyle->view()->setMinimumWidth(150);
    ToolBar1->addWidget(cbxStyle);
    separator(ToolBar1);
    tbAbout = toolButton(ToolBar1, "tbAbout", QStringLiteral("アバウト"), QStringLiteral("アバウト＆ヘルプ"),
                         acAbout);
}

// The playlist's drop-down list under the tool bar.
void MainWindow::createListRow(QVBoxLayout* column)
{
    Panel1 = named(new QWidget(column->parentWidget()), "Panel1");
    Panel1->setFixedHeight(25);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = named(new DropDownList(Panel1), "ComboBox1");
    ComboBox1->setToolTip(QStringLiteral("メディアファイルのフルパス名"));
    ComboBox1->setEditable(false);
    row->addWidget(ComboBox1);
    column->addWidget(Panel1);
}

// The panel the picture is shown in.
void MainWindow::createVideoPanel(QVBoxLayout* column)
{
    Panel_Video = named(new QLabel(column->parentWidget()), "Panel_Video");
    // Seen wherever no picture covers the panel: how to get one there.
    Panel_Video->setText(QStringLiteral("メディアファイルを開くか、ここにドロップしてください。"));
    Panel_Video->setAlignment(Qt::AlignCenter);
    Panel_Video->setFrameShape(QFrame::NoFrame);
    Panel_Video->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Panel_Video->setMinimumSize(1, 1);
    Panel_Video->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel_Video->setAttribute(Qt::WA_AlwaysShowToolTips, false);
    column->addWidget(Panel_Video, 1);
}

// The rate and volume dials at the bottom left.
void MainWindow::createDials(QHBoxLayout* bottom)
{
    Panel4 = named(new QWidget(Panel2), "Panel4");
    Panel4->setFixedWidth(89);
    knbSokudo = named(new Knob(Panel4), "knbSokudo");
    knbSokudo->setGeometry(2, 4, 40, 40);
    knbSokudo->setMin(1);
    knbSokudo->setMax(50);
    knbSokudo->setPosition(10);
    knbOnryo = named(new Knob(Panel4), "knbOnryo");
    knbOnryo->setGeometry(45, 4, 40, 40);
    knbOnryo->setMin(0);
    knbOnryo->setMax(100);
    knbOnryo->setPosition(0);
    bottom->addWidget(Panel4);
}

// The output level bars beside the dials.
void MainWindow::createMeterBars(QHBoxLayout* bottom)
{
    Panel3 = named(new QWidget(Panel2), "Panel3");
    Panel3->setFixedWidth(42);
    pbarVolL = named(new QProgressBar(Panel3), "pbarVolL");
    pbarVolR = named(new QProgressBar(Panel3), "pbarVolR");
    int x = 1;
    for (QProgressBar* bar : {pbarVolL, pbarVolR}) {
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setGeometry(x, 1, 20, 48);
        x += 20;
    }
    pbarVolL->setToolTip(QStringLiteral("音量 L"));
    pbarVolR->setToolTip(QStringLiteral("音量 R"));
    bottom->addWidget(Panel3);
}

// The seek bar and the progress bar that fill the rest of the bottom row.
void MainWindow::createSeekBars(QHBoxLayout* bottom)
{
    Panel5 = named(new QWidget(Panel2), "Panel5");
    auto* bars = new QVBoxLayout(Panel5);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    TrackBar1 = named(new QSlider(Qt::Horizontal, Panel5), "TrackBar1");
    TrackBar1->setToolTip(QStringLiteral("シークバー"));
    TrackBar1->setFixedHeight(30);
    TrackBar1->setPageStep(5);
    TrackBar1->setRange(0, 0);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    ProgressBar1 = named(new SeekProgressBar(Panel5), "ProgressBar1");
    ProgressBar1->setFixedHeight(20);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    bars->addWidget(TrackBar1);
    bars->addWidget(ProgressBar1);
    bottom->addWidget(Panel5, 1);
}

// The status bar's three panels.
void MainWindow::createStatusBar()
{
    stBar1 = named(new QStatusBar(this), "stBar1");
    stBar1->setFixedHeight(25);
    stBar1->setToolTip(QStringLiteral("画像サイズ ｜ 再生時間"));
    stBar1->setSizeGripEnabled(false);
    const int widths[3] = {70, 100, 50};
    for (int i = 0; i < 3; ++i) {
        stPanels[i] = new QLabel(stBar1);
        stPanels[i]->setObjectName(QStringLiteral("stBar1Panel%1").arg(i));
        stPanels[i]->setMinimumWidth(widths[i]);
        stBar1->addWidget(stPanels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(stBar1);
}

void MainWindow::createMenus()
{
    pmenuVMR = named(new QMenu(this), "pmenuVMR");
    pmVMR9 = pmenuVMR->addAction(QStringLiteral("VMR9"));
    pmVMR7 = pmenuVMR->addAction(QStringLiteral("VMR7"));
    pmVideo = pmenuVMR->addAction(QStringLiteral("VIDEO"));
    pmMedia = pmenuVMR->addAction(QStringLiteral("MEDIA"));
    pmVMR9->setObjectName(QStringLiteral("pmVMR9"));
    pmVMR7->setObjectName(QStringLiteral("pmVMR7"));
    pmVideo->setObjectName(QStringLiteral("pmVideo"));
    pmMedia->setObjectName(QStringLiteral("pmMedia"));
    pmVideo->setToolTip(QStringLiteral("ビデオレンダラ"));
    pmMedia->setToolTip(QStringLiteral("メディアディテクタ"));
    pmenuVMR->setToolTipsVisible(true);
    tbSelect->setMenu(pmenuVMR);
    tbSelect->setPopupMode(QToolButton::InstantPopup);
    // Room for the widest mode name and the menu arrow.
    int widest = 0;
    for (const QAction* mode : pmenuVMR->actions())
        widest = std::max(widest, tbSelect->fontMetrics().horizontalAdvance(mode->text()));
    tbSelect->setFixedWidth(widest + 22);

    pMenuMain = named(new QMenu(this), "pMenuMain");
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, QAction* runs = nullptr) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (runs)
            connect(a, &QAction::triggered, runs, &QAction::trigger);
        return a;
    };
    pmOpen = item(pMenuMain, "pmOpen", QStringLiteral("メディアファイルを開く"), acOpen);
    pmPlay = item(pMenuMain, "pmPlay", QStringLiteral("再生"), acPlay);
    pmPause = item(pMenuMain, "pmPause", QStringLiteral("ポーズ"), acPause);
    pmStop = item(pMenuMain, "pmStop", QStringLiteral("先頭へ巻き戻して停止"), acStop);
    pMenuMain->addSeparator()->setObjectName(QStringLiteral("N3"));
    pmUehe = item(pMenuMain, "pmUehe", QStringLiteral("現在のファイルを一つ上へ移動"));
    pmSitahe = item(pMenuMain, "pmSitahe", QStringLiteral("現在のファイルを一つ下へ移動"));
    pmSakujo = item(pMenuMain, "pmSakujo", QStringLiteral("現在のファイルをリストから外す"));
    pmAllClear = item(pMenuMain, "pmAllClear", QStringLiteral("ファイルリストをオールクリアする"));
    pMenuMain->addSeparator()->setObjectName(QStringLiteral("N4"));
    pmSelectVMR = named(pMenuMain->addMenu(QStringLiteral("画像キャプチャー形式")), "pmSelectVMR");
    pmSubSeleVMR9 = item(pmSelectVMR, "pmSubSeleVMR9", QStringLiteral("VMR9"));
    pmSubSeleVMR7 = item(pmSelectVMR, "pmSubSeleVMR7", QStringLiteral("VMR7"));
    pmSubSeleBideo = item(pmSelectVMR, "pmSubSeleBideo", QStringLiteral("VIDEO"));
    pmSubSeleMedia = item(pmSelectVMR, "pmSubSeleMedia", QStringLiteral("MEDIA"));
    pmSave = item(pMenuMain, "pmSave", QStringLiteral("画面キャプチャ"), acSave);
    pMenuMain->addSeparator()->setObjectName(QStringLiteral("N1"));
    pmFull = item(pMenuMain, "pmFull", QStringLiteral("全画面"), acFull);
    pmAspectSel = item(pMenuMain, "pmAspectSel", QStringLiteral("アスペクト"));
    pmAspectSel->setCheckable(true);
    pMenuMain->addSeparator()->setObjectName(QStringLiteral("N2"));
    pmAbout = item(pMenuMain, "pmAbout", QStringLiteral("アバウト"), acAbout);
}
