// Opening a playlist entry, tearing the graph down, and the transport buttons.
#include "app/unit1.h"

#include "player/pathsplit.h"
#include "player/playersession.h"
#include "playlist/playlist.h"
#include "widgets/knob.h"
#include "widgets/messages.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

void TForm0123456789::selectPlay(QObject*)
{
    if (ComboBox1->count() == 0)
        return;
    graphClear();
    const QString path = ComboBox1->currentText();
    if (!m_session->open(path, Panel_Video, CheckBox_KeepAspect->isChecked())) {
        showInfoMessage(this, path + QLatin1Char('\r') + QStringLiteral("は開けません"));
        ComboBox1->removeItem(ComboBox1->currentIndex());
        ComboBox1->setCurrentIndex(-1);
        m_playlist->save();
        return;
    }

    const PathParts parts = splitPath(path);
    setWindowTitle(parts.folder);
    setStatusText(2, parts.name);
    const QSize size = m_session->videoSize();
    setStatusText(0, size.width() < 1 || size.height() < 1
                         ? QString()
                         : QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
    const int seconds = static_cast<int>(m_session->duration()); // truncated
    TrackBar1->setMaximum(seconds);
    ProgressBar1->setMaximum(seconds);

    acStopExecute(this);
    acPlayExecute(this);
    onryoCyoseiVar(knbOnryo->Position());
    sokudoHenkoVar(knbSokudo->Position());
}

void TForm0123456789::ComboBox1Select(QObject*)
{
    selectPlay(this);
}

void TForm0123456789::graphClear()
{
    Timer1->stop();
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    m_session->clear();
}

void TForm0123456789::videoClear(QObject*)
{
    graphClear();
    m_session->close();
}

void TForm0123456789::acPlayExecute(QObject*)
{
    if (m_session->play())
        Timer1->start();
}

void TForm0123456789::acPauseExecute(QObject*)
{
    m_session->pause();
}

void TForm0123456789::acStopExecute(QObject*)
{
    if (!m_session->hasGraph())
        return;
    m_session->stop();
    Timer1Tag = 1;
    TrackBar1->setValue(0);
    Timer1Tag = 0;
}
