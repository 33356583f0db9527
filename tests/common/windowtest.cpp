/*
 * Prepares the folder a main window starts from and reads back what the window shows. The settings
 * file is written in the constructor, before create() can build a window. Windows from one fixture
 * share its folder, which is deleted with the fixture.
 */
#include "windowtest.h"

WindowFixture::WindowFixture(bool quietNotice)
{
    if (quietNotice)
        writeFile(iniPath(), "[keikoku]\r\nOnOff=0\r\n");
}

QString WindowFixture::iniPath() const
{
    // Named after the running executable: a test binary called foo gets foo.ini.
    return dir() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini";
}

std::unique_ptr<MainWindow> WindowFixture::create(const QStringList& args, bool show)
{
    auto w = std::make_unique<MainWindow>(args, m_dir.path(), m_themeData);
    if (show) {
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("window not exposed");
    }
    return w;
}

QByteArray WindowFixture::listBytes(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& e : entries)
        bytes += e.toUtf8() + "\r\n";
    return bytes;
}

QStringList WindowFixture::items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

int shownFrame(MainWindow* w)
{
    const QWidget* video = w->player().videoWidget();
    if (!video || !video->isVisible())
        return -1;
    // Shifted by the video widget's position because the image grabbed is of the whole panel.
    const QRect picture = w->player().pictureRect().translated(video->pos());
    return readBarcode(w->controls().videoPanel->grab().toImage(), picture);
}

double position(MainWindow* w)
{
    return w->player().isOpen() ? w->player().position() : -1;
}
