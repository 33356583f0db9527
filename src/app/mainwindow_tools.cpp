// The tools after the track menus: resume, the A–B repeat, chapters, going to a time, the frame
// number, the sync delays and saving the frames of the A–B range. Each is an item of the
// context menu and a key (toolcommands.cpp); both come here.
#include "app/mainwindow.h"

#include "app/gotodialog.h"
#include "capture/capturecontroller.h"
#include "capture/framerangeexport.h"
#include "platform/media/player.h"
#include "player/timefmt.h"
#include "player/toolcommands.h"
#include "widgets/messages.h"
#include "widgets/seekmarks.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSlider>

#include <cmath>

using namespace media;

namespace {

// A delay's note stays this long in the status bar.
constexpr int StatusNoteMs = 2000;

// Chapter n's caption: its title or its number, its start in the shortcut column.
QString chapterCaption(const Chapter& chapter, int number)
{
    const QString title =
        chapter.title.isEmpty() ? QStringLiteral("チャプター %1").arg(number) : chapter.title;
    // An ampersand in a title is text, not a mnemonic.
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")) + QLatin1Char('\t') +
           FormatHms(chapter.start);
}

// The chapter on screen, or -1: the last one that starts before the frame on screen ends (a
// chapter's start seldom falls on a frame's, and the frame that holds it is the chapter's first).
int chapterOnScreen(const std::vector<Chapter>& chapters, const Player& player)
{
    // The frame on screen lasts from its own time to that time plus one frame length. At 25 frames
    // per second a frame shown at 9.96 ends at 10.00, so a chapter that starts at 9.97 is already
    // current.
    const double frameRate = player.frameRate();
    const double frameEnd = player.shownFrameTime() + (frameRate > 0 ? 1.0 / frameRate : 0.0);
    int index = -1;
    for (int i = 0; i < int(chapters.size()); ++i) {
        // The small margin keeps a chapter that starts right at the next frame from counting early
        // through rounding: with an end of 10.00, a start of 10.00 is not taken. The loop keeps
        // the last match, so it relies on chapters in order of their starts.
        if (chapters[i].start < frameEnd - 1e-6)
            index = i;
    }
    return index;
}

} // namespace

QAction* MainWindow::toolItem(ToolCommand command) const
{
    // The enum value is the array index. The entry is null until createToolMenus has run, and
    // callers use the result without a test.
    return ui.toolItems[static_cast<int>(command)];
}

void MainWindow::createToolMenus()
{
    ui.contextMenu->addSeparator()->setObjectName(QStringLiteral("N6"));
    // Makes an item and files it under its command. connectTools and prepareToolMenus go by that
    // array, so a command without an item made here would leave a null entry for them.
    const auto item = [this](QMenu* menu, ToolCommand command, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // Shown beside the caption; the key itself is previewed with the others (handleKey),
        // so the item's shortcut must never fire on its own.
        a->setShortcut(toolCommandKey(command));
        a->setShortcutContext(Qt::WidgetShortcut);
        ui.toolItems[static_cast<int>(command)] = a;
        return a;
    };
    const auto submenu = [this](const char* name, const QString& caption) {
        QMenu* m = ui.contextMenu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    item(ui.contextMenu, ToolCommand::ToggleResume, "pmResume", QStringLiteral("続きから再生"))
        ->setCheckable(true);

    ui.loopMenu = submenu("pmenuABRepeat", QStringLiteral("A-Bリピート"));
    item(ui.loopMenu, ToolCommand::SetLoopStart, "pmSetA", QStringLiteral("A点を設定"));
    item(ui.loopMenu, ToolCommand::SetLoopEnd, "pmSetB", QStringLiteral("B点を設定"));
    item(ui.loopMenu, ToolCommand::ClearLoop, "pmClearAB", QStringLiteral("A-Bリピートを解除"));
    ui.loopMenu->addSeparator();
    item(ui.loopMenu, ToolCommand::ExportLoopRange, "pmSaveABFrames",
         QStringLiteral("A-B区間の全フレームをPNGで保存..."));

    ui.chaptersMenu = submenu("pmenuChapters", QStringLiteral("チャプター"));
    item(ui.chaptersMenu, ToolCommand::NextChapter, "pmNextChapter", QStringLiteral("次のチャプター"));
    item(ui.chaptersMenu, ToolCommand::PreviousChapter, "pmPrevChapter", QStringLiteral("前のチャプター"));
    // This separator's name marks the end of the fixed items: fillChapterMenu deletes whatever
    // stands after it. A new chapter command has to be added above it.
    ui.chaptersMenu->addSeparator()->setObjectName(QStringLiteral("pmChapterList"));
    ui.chaptersMenu->setEnabled(false);

    item(ui.contextMenu, ToolCommand::GoTo, "pmGoTo", QStringLiteral("指定位置へ移動..."));
    item(ui.contextMenu, ToolCommand::ToggleFrameNumber, "pmFrameNumber",
         QStringLiteral("フレーム番号を表示"))
        ->setCheckable(true);

    ui.syncMenu = submenu("pmenuSync", QStringLiteral("同期"));
    item(ui.syncMenu, ToolCommand::SubtitleEarlier, "pmSubtitleEarlier", QStringLiteral("字幕を50ms早める"));
    item(ui.syncMenu, ToolCommand::SubtitleLater, "pmSubtitleLater", QStringLiteral("字幕を50ms遅らせる"));
    item(ui.syncMenu, ToolCommand::ResetSubtitleDelay, "pmSubtitleDelayReset",
         QStringLiteral("字幕のずれを戻す"));
    ui.syncMenu->addSeparator();
    item(ui.syncMenu, ToolCommand::AudioEarlier, "pmAudioEarlier", QStringLiteral("音声を50ms早める"));
    item(ui.syncMenu, ToolCommand::AudioLater, "pmAudioLater", QStringLiteral("音声を50ms遅らせる"));
    item(ui.syncMenu, ToolCommand::ResetAudioDelay, "pmAudioDelayReset", QStringLiteral("音声のずれを戻す"));

    ui.seekMarks = new SeekMarks(ui.seekSlider);
    ui.seekMarks->setObjectName(QStringLiteral("seekMarks"));
}

void MainWindow::connectTools()
{
    // Needs createToolMenus to have filled every entry. ToolCommandCount has to match the number
    // of commands, as the index is cast straight back to a ToolCommand.
    for (int i = 0; i < MainWindowControls::ToolCommandCount; ++i) {
        const auto command = static_cast<ToolCommand>(i);
        // Checkable items toggle themselves before `triggered`; the command sets them again.
        connect(ui.toolItems[i], &QAction::triggered, this, [this, command] { runToolCommand(command); });
    }
    connect(ui.contextMenu, &QMenu::aboutToShow, this, [this] { prepareToolMenus(); });
    // The marks follow the player's signals, not the commands, so runToolCommand sets or clears a
    // loop point without touching the seek bar itself.
    connect(m_player.get(), &Player::loopRangeChanged, this, [this] { updateSeekMarks(); });
    connect(m_player.get(), &Player::chaptersChanged, this, [this] { updateSeekMarks(); });
    // setChecked does not emit `triggered`, so setting the checks here does not run the commands
    // and flip the settings.
    toolItem(ToolCommand::ToggleResume)->setChecked(m_settings.resume);
    toolItem(ToolCommand::ToggleFrameNumber)->setChecked(m_settings.showFrameNumber);
}

// Brings the items in line with the settings and the player. The enabled states are only as fresh
// as the last call, and a key does not go through the menu, so commands that need an open file
// test for it again.
void MainWindow::prepareToolMenus()
{
    const bool open = m_player->isOpen();
    toolItem(ToolCommand::ToggleResume)->setChecked(m_settings.resume);
    toolItem(ToolCommand::ToggleFrameNumber)->setChecked(m_settings.showFrameNumber);
    ui.loopMenu->setEnabled(open);
    const LoopRange loop = m_player->loopRange();
    // One point is enough to have something to clear, while the export needs an active range and a
    // picture to save.
    toolItem(ToolCommand::ClearLoop)->setEnabled(loop.hasStart() || loop.hasEnd());
    toolItem(ToolCommand::ExportLoopRange)->setEnabled(loop.isActive() && m_player->hasPicture());
    toolItem(ToolCommand::GoTo)->setEnabled(open);
    ui.syncMenu->setEnabled(open);
    fillChapterMenu();
}

void MainWindow::fillChapterMenu()
{
    // The list after the commands is the file's, made again each time the menu opens.
    const QList<QAction*> actions = ui.chaptersMenu->actions();
    // The flag is raised after the test, so the separator itself stays and only the items behind
    // it are deleted. `actions` is a copy of the menu's list, so deleting an item does not disturb
    // the loop.
    bool inList = false;
    for (QAction* a : actions) {
        if (inList)
            delete a;
        inList = inList || a->objectName() == QLatin1String("pmChapterList");
    }
    // The group made at the last filling is a child of the menu and would otherwise stay behind,
    // one more for each opening.
    qDeleteAll(ui.chaptersMenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    const std::vector<Chapter> chapters = m_player->chapters();
    ui.chaptersMenu->setEnabled(m_player->isOpen() && !chapters.empty());
    auto* group = new QActionGroup(ui.chaptersMenu);
    // With -1, before the first chapter, no item is checked.
    const int current = chapterOnScreen(chapters, *m_player);
    for (int i = 0; i < int(chapters.size()); ++i) {
        QAction* a = ui.chaptersMenu->addAction(chapterCaption(chapters[i], i + 1));
        a->setObjectName(QStringLiteral("pmChapter%1").arg(i + 1));
        a->setCheckable(true);
        a->setChecked(i == current);
        a->setActionGroup(group);
        // Copied into the callback, because the chapter vector is gone by the time the item is
        // picked.
        const double start = chapters[i].start;
        connect(a, &QAction::triggered, this, [this, start] {
            if (m_player->isOpen())
                m_player->seek(start);
        });
    }
}

void MainWindow::updateSeekMarks()
{
    // The marks are built anew on each call. With no file open the list stays empty and is still
    // handed over below, which removes the marks of the last file.
    std::vector<SeekMarks::Mark> marks;
    if (m_player->isOpen()) {
        for (const Chapter& chapter : m_player->chapters()) {
            // The first chapter's start is the bar's own left end.
            if (chapter.start > 0)
                marks.push_back({chapter.start, SeekMarks::Kind::Chapter});
        }
        const LoopRange loop = m_player->loopRange();
        // Each point is tested by itself, so a lone A or B point has its mark before the range is
        // complete.
        if (loop.hasStart())
            marks.push_back({loop.start, SeekMarks::Kind::LoopStart});
        if (loop.hasEnd())
            marks.push_back({loop.end, SeekMarks::Kind::LoopEnd});
    }
    ui.seekMarks->setMarks(std::move(marks), m_player->duration());
}

void MainWindow::goToChapter(int step)
{
    const std::vector<Chapter> chapters = m_player->chapters();
    if (!m_player->isOpen() || chapters.empty())
        return;
    const double shown = m_player->shownFrameTime();
    const int current = chapterOnScreen(chapters, *m_player);
    // Before the first chapter `current` is -1: a step of +1 gives 0, the first chapter, and -1
    // gives -2, which the range test below drops. Stepping on from the last chapter does nothing
    // either. With a chapter starting at 60.0, going back from 75.0 leads to 60.0, and from 60.5
    // to the chapter before.
    int target = current + step;
    // Back from inside a chapter goes to its own start first, as a CD player's does; within a
    // second of it, to the one before.
    if (step < 0 && current >= 0 && shown - chapters[current].start > 1.0)
        target = current;
    if (target < 0 || target >= int(chapters.size()))
        return;
    // While this is 1, updatePosition returns at once, so a call that arrives during the seek does
    // not move the bars.
    m_userSeeking = 1;
    m_player->seek(chapters[target].start);
    m_userSeeking = 0;
}

void MainWindow::goToAsked()
{
    if (!m_player->isOpen())
        return;
    const QString path = m_player->path();
    // Taken before the dialog opens and compared after it closes, together with the path, since
    // the path alone would not show a pipeline changed under the same file.
    const int generation = m_player->pipelineGeneration();
    GoToDialog dialog(m_player->frameRate(), m_player->duration(), m_player->shownFrameTime(), this,
                      m_player->firstFrameTime());
    dialog.setObjectName(QStringLiteral("Form_GoTo"));
    if (dialog.exec() != QDialog::Accepted || !dialog.target())
        return;
    // The dialog waits for the user while the list plays on: a time typed for one file is not
    // taken to another.
    if (!m_player->isOpen() || m_player->path() != path || m_player->pipelineGeneration() != generation)
        return;
    m_userSeeking = 1;
    m_player->seek(*dialog.target());
    m_userSeeking = 0;
    // Shows the new time now instead of at the next updatePosition.
    showPositionStatus();
}

void MainWindow::exportLoopRange()
{
    const LoopRange loop = m_player->loopRange();
    if (!m_player->isOpen() || !m_player->hasPicture())
        return;
    // The menu item is disabled in this case, but the key still gets here, so the user is told
    // what is needed.
    if (!loop.isActive()) {
        showInfoMessage(this, QStringLiteral("A点とB点を設定してください"));
        return;
    }
    m_capture->rangeExport()->start(this, m_player->path(), loop.start, loop.end, m_player->firstFrameTime());
}

void MainWindow::changeDelay(ToolCommand command)
{
    if (!m_player->isOpen())
        return;
    // Whatever is not listed here is treated as an audio command, so a new subtitle command must
    // be added to this test as well as to runToolCommand.
    const bool subtitles = command == ToolCommand::SubtitleEarlier || command == ToolCommand::SubtitleLater ||
                           command == ToolCommand::ResetSubtitleDelay;
    int delay = 0;
    if (subtitles) {
        // The player holds the delay in force; the new value is worked out from it, and
        // rememberLeftFile reads it back from there for the resume point.
        delay = delayAfter(command, m_player->subtitleDelay());
        m_player->setSubtitleDelay(delay);
    } else {
        delay = delayAfter(command, m_player->audioDelay());
        m_player->setAudioDelay(delay);
    }
    // The note is a text with a deadline. showPositionStatus adds it to the status line until the
    // time is up, then clears it at its next call.
    m_statusNote = delayNote(subtitles, delay);
    m_statusNoteUntil.setRemainingTime(StatusNoteMs);
    showPositionStatus();
}

void MainWindow::showPositionStatus()
{
    if (!m_player->isOpen())
        return;
    if (!m_statusNote.isEmpty() && m_statusNoteUntil.hasExpired())
        m_statusNote.clear();
    // Empty when the setting is off or there is no picture; the status is then made without a
    // frame number.
    const std::optional<qint64> frame =
        m_settings.showFrameNumber && m_player->hasPicture() ? m_player->shownFrameNumber() : std::nullopt;
    setStatusText(1, positionStatus(m_player->position(), m_player->duration(), frame, m_statusNote));
}

void MainWindow::runToolCommand(ToolCommand command)
{
    const bool open = m_player->isOpen();
    switch (command) {
    case ToolCommand::ToggleResume:
        // Takes effect when a file is next left or opened, where rememberLeftFile and
        // resumeOpenedFile read it.
        m_settings.resume = !m_settings.resume;
        // A key has not toggled the item as a click has, so the check is set from the setting in
        // both cases.
        toolItem(command)->setChecked(m_settings.resume);
        break;
    case ToolCommand::ToggleFrameNumber:
        m_settings.showFrameNumber = !m_settings.showFrameNumber;
        toolItem(command)->setChecked(m_settings.showFrameNumber);
        showPositionStatus();
        break;
    case ToolCommand::SetLoopStart:
        // The point is the time of the frame on screen, not the playing position, so it falls on
        // the picture the user sees.
        if (open)
            m_player->setLoopStart(m_player->shownFrameTime());
        break;
    case ToolCommand::SetLoopEnd:
        if (open)
            m_player->setLoopEnd(m_player->shownFrameTime());
        break;
    case ToolCommand::ClearLoop:
        m_player->clearLoop();
        break;
    case ToolCommand::NextChapter:
        goToChapter(+1);
        break;
    case ToolCommand::PreviousChapter:
        goToChapter(-1);
        break;
    case ToolCommand::GoTo:
        goToAsked();
        break;
    case ToolCommand::SubtitleEarlier:
    case ToolCommand::SubtitleLater:
    case ToolCommand::ResetSubtitleDelay:
    case ToolCommand::AudioEarlier:
    case ToolCommand::AudioLater:
    case ToolCommand::ResetAudioDelay:
        changeDelay(command);
        break;
    case ToolCommand::ExportLoopRange:
        exportLoopRange();
        break;
    }
}
