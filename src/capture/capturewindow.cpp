#include "capture/capturewindow.h"

#include "capture/grabtext.h"
#include "platform/system/atomicfile.h"
#include "widgets/messages.h"
#include "widgets/placement.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int Panel1Height = 41;
constexpr int StatusBarHeight = 19;

// The formats a capture is saved in, the first the default.
struct ImageFormat
{
    const char* filter;
    const char* writer;                  // QImageWriter's name
    std::array<const char*, 2> suffixes; // the first given to a name typed without one
    int quality;                         // -1: the writer's own
};
// JPEG at 95: the barcode and fine lines of a frame survive, at a tenth of the bitmap's size.
constexpr std::array<ImageFormat, 3> ImageFormats{{
    {"BMP (*.bmp)", "BMP", {"bmp", nullptr}, -1},
    {"PNG (*.png)", "PNG", {"png", nullptr}, -1},
    {"JPEG (*.jpg *.jpeg)", "JPEG", {"jpg", "jpeg"}, 95},
}};

const ImageFormat& formatOfFilter(const QString& filter)
{
    for (const ImageFormat& format : ImageFormats)
        if (filter == QLatin1String(format.filter))
            return format;
    return ImageFormats[0];
}

// The format of a file's name by its suffix, whatever its case; else the filter's.
const ImageFormat& formatFor(const QString& path, const QString& filter)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const ImageFormat& format : ImageFormats)
        for (const char* known : format.suffixes)
            if (known && suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return format;
    return formatOfFilter(filter);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int width)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, 10, width, 25);
    return b;
}

} // namespace

CaptureWindow::CaptureWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_Capture"));
    setWindowTitle(QStringLiteral("Kinovue キャプチャ画像"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);

    // startUp: the application's icon; Image1 fills what the bottom controls leave free.
    setWindowIcon(QApplication::windowIcon());
    Image1 = new capture::ImageBox(true, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new capture::ImageBox(true, this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(Panel1Height);
    // Tab order is creation order. The hints are designed but not shown (no tooltips here).
    Button_SaveAs = button(Panel1, "Button_SaveAs", QStringLiteral("保存"), 8, 41);
    Button_Copy = button(Panel1, "Button_Copy", QStringLiteral("コピー"), 55, 50);
    btnGenSave = button(Panel1, "btnGenSave", QStringLiteral("原寸大保存"), 111, 75);
    btnGenCopy = button(Panel1, "btnGenCopy", QStringLiteral("原寸大コピー"), 192, 81);
    connect(Button_SaveAs, &QPushButton::clicked, this, [this] { saveAtAreaSize(); });
    connect(Button_Copy, &QPushButton::clicked, this, [this] { copyAtAreaSize(); });
    connect(btnGenSave, &QPushButton::clicked, this, [this] { saveAtFrameSize(); });
    connect(btnGenCopy, &QPushButton::clicked, this, [this] { copyAtFrameSize(); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // Qt's dialog matches name filters regardless of case: "B.BMP" is listed too. BMP stays
    // first, the one chosen when the dialog opens; a name typed without a suffix gets the chosen
    // filter's.
    QStringList filters;
    for (const ImageFormat& format : ImageFormats)
        filters << QString::fromLatin1(format.filter);
    SaveDialog1->setNameFilters(filters);
    SaveDialog1->setDefaultSuffix(QString::fromLatin1(ImageFormats[0].suffixes[0]));
    connect(SaveDialog1, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        SaveDialog1->setDefaultSuffix(QString::fromLatin1(formatOfFilter(filter).suffixes[0]));
    });
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog1->setSizeGripEnabled(true);

    // The designed minimum outer size, 280 x 220, less a sizeable frame and title bar at 96 dpi.
    setMinimumSize(264, 181);
    resize(320, 253);
}

CaptureWindow::~CaptureWindow() = default;

void CaptureWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        firstShown();
}

void CaptureWindow::firstShown()
{
    // Outer corner on the main window's outer corner, once this window's frame is known too.
    if (m_anchor) {
        if (!m_placement)
            m_placement = new OuterPlacement(this);
        const QPoint corner = m_anchor();
        m_placement->place([this, corner](const QMargins& frame) {
            return OuterPlacement::clientAt(corner, size(), frame);
        });
    }
    measureArea();
}

void CaptureWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    measureArea();
}

void CaptureWindow::measureArea()
{
    m_areaSize = QSize(width(), height() - Panel1Height - StatusBarHeight);
}

void CaptureWindow::showStatus(const QString& text)
{
    StatusBar1->showMessage(text);
    // The grab holds the UI thread: paint the line now so that the user sees the progress.
    if (StatusBar1->isVisible())
        StatusBar1->repaint();
}

void CaptureWindow::setPicture(const QImage& image)
{
    Image1->setPicture(image);
}

void CaptureWindow::copyToAreaSize(int boxWidth, int boxHeight)
{
    const QImage& frame = Image1->picture();
    if (frame.isNull() || boxWidth <= 0 || boxHeight <= 0)
        return;
    const QSize box = capture::fitIntoBox(frame.size(), boxWidth, boxHeight);
    // Halftone stretching stands as smooth scaling; the frame is enlarged as well as reduced.
    Image2->setPicture(frame.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QString CaptureWindow::runSaveDialog()
{
    if (askFileName)
        return askFileName(this);
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return {};
    return SaveDialog1->selectedFiles().first();
}

void CaptureWindow::saveBitmap(const QImage& image, const QString& path)
{
    // The name's suffix says the format; a name without a known one is saved in the format of
    // the filter chosen last (a name given by a test's askFileName, in BMP unless the dialog
    // was used).
    const ImageFormat& format = formatFor(path, SaveDialog1->selectedNameFilter());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.writer);
    if (format.quality >= 0)
        writer.setQuality(format.quality);
    if (!writer.write(image)) {
        reportError(QStringLiteral("ファイル %1 に書き込めません。%2").arg(path, writer.errorString()));
        return;
    }
    // All or nothing: a failed write (a full disk too) leaves the old file, if any, as it was
    // and no part of the new one.
    const sys::FileResult<void> saved = sys::saveAtomically(path, bytes);
    if (saved)
        return;
    const QString text = saved.error().kind == sys::FileErrorKind::CannotCreate
                             ? QStringLiteral("ファイル %1 を作成できません。%2")
                             : QStringLiteral("ファイル %1 に書き込めません。%2");
    reportError(text.arg(path, saved.error().reason));
}

void CaptureWindow::copyBitmap(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
    showInfoMessage(this, QStringLiteral("キャプチャー画像をクリップボードへコピーしました"));
}

// Without a grabbed frame there is nothing to save or copy: the commands do nothing.
void CaptureWindow::saveAtAreaSize()
{
    if (Image1->picture().isNull())
        return;
    const QString path = runSaveDialog();
    if (path.isEmpty())
        return;
    copyToAreaSize(m_areaSize.width(), m_areaSize.height());
    saveBitmap(Image2->picture(), path);
}

void CaptureWindow::copyAtAreaSize()
{
    if (Image1->picture().isNull())
        return;
    copyToAreaSize(m_areaSize.width(), m_areaSize.height());
    copyBitmap(Image2->picture());
}

void CaptureWindow::saveAtFrameSize()
{
    if (Image1->picture().isNull())
        return;
    const QString path = runSaveDialog();
    if (!path.isEmpty())
        saveBitmap(Image1->picture(), path);
}

void CaptureWindow::copyAtFrameSize()
{
    if (Image1->picture().isNull())
        return;
    copyBitmap(Image1->picture());
}
