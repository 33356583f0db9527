// Renders the main window in every theme, offscreen, one PNG per theme named "NN Name.png"
// in the folder given as the argument. scripts/contact-sheet.sh assembles them into one sheet.
#include "app/mainwindow.h"
#include "settings/startupnotice.h"
#include "themes/themes.h"
#include "widgets/knob.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kinovue"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A private folder with settings that turn the start-up notice off.
    QTemporaryDir dir;
    QFile settings(
        dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[keikoku]\r\nOnOff=0\r\n") < 0)
        return 1;
    settings.close();

    MainWindow w({}, dir.path());
    w.show();
    // The window at its first-start size (outer 750 x 500).
    w.resize(750, 470);
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    // Values as while a clip plays, so every control shows its filled state.
    w.controls().playlistBox->addItem(QStringLiteral("/home/user/Videos/sample.mp4"));
    w.controls().playlistBox->setCurrentIndex(0);
    w.setStatusText(0, QStringLiteral("1280x720"));
    w.setStatusText(1, QStringLiteral("0:01:23/0:03:45"));
    w.controls().rateDial->setPosition(15);
    w.controls().volumeDial->setPosition(70);
    w.controls().leftLevelBar->setValue(72);
    w.controls().rightLevelBar->setValue(58);
    w.controls().seekSlider->setRange(0, 225);
    w.controls().seekSlider->setValue(83);
    w.controls().seekProgressBar->setRange(0, 225);
    w.controls().seekProgressBar->setValue(83);

    const QStringList names = ThemeManager::styleNames();
    for (int i = 0; i < names.size(); ++i) {
        if (!w.themes().trySetStyle(names[i]))
            return 1;
        w.controls().styleList->setCurrentIndex(i);
        QTest::qWait(50);
        const QString file =
            out.filePath(QStringLiteral("%1 %2.png").arg(i, 2, 10, QLatin1Char('0')).arg(names[i]));
        if (!w.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
