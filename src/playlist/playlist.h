#pragma once

#include "platform/base/expected.h"
#include "platform/system/textcodec.h"
#include "playlist/listfiles.h"
#include "playlist/playlistmodel.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QWidget;

// The playlist: its entries and the current entry (the model the drop-down list shows), and the
// list file that keeps them between runs. It is the entries' only writer. Questions and errors go
// to message boxes over the list's window.
class Playlist
{
public:
    // `view`, when given, shows the entries and their current one, and the user's choice there
    // becomes the current entry.
    Playlist(QComboBox* view, QString listPath);
    ~Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    enum class Added
    {
        Yes,
        Refused,
        WriteFailed
    };

    // Reads the list file into the list; a missing file is an empty list, a failed read is
    // reported.
    void load();
    // Writes the list file; false after the error was reported.
    bool save();

    // Appends, selects and writes: Refused (reported) for a path the list cannot hold,
    // WriteFailed (reported) when the file could not be written. A playlist file of another
    // program (M3U, M3U8, PLS: listfiles.h) adds the entries it names instead, the first of them
    // selected; Refused (reported) when it cannot be read or names nothing to add.
    Added append(const QString& path);
    // Why the list cannot hold a path.
    enum class Refusal
    {
        LineBreak,  // the list file holds one path a line: the entry would split in two
        Undecodable // a name that was not valid text, and so no longer leads to its file
    };
    // Whether the list can hold `path`.
    static base::Expected<void, Refusal> checkEntry(const QString& path);

    // The current entry one place up / down, written at once.
    void moveCurrentUp();
    void moveCurrentDown();
    // After asking: false when there is nothing to remove or the user said no. Nothing is written.
    bool confirmRemoveCurrent();
    bool confirmClear();
    // Removes the current entry; the one after it (or the new last one) becomes current.
    void removeCurrent();
    // Removes the current entry (its file would not open) and leaves none current.
    void dropCurrent();
    void clear();

    int count() const;
    // -1 for none.
    int currentRow() const { return m_model.currentRow(); }
    // A row outside the list is none.
    void select(int row);
    QString current() const;
    QStringList entries() const;
    // Makes the entry after the current one current, the first after the last.
    void advance();
    // Makes the entry before the current one current, the last before the first.
    void retreat();
    QString path() const { return m_path; }
    // The entries, for views and for what follows them.
    const PlaylistModel& model() const { return m_model; }

private:
    QWidget* dialogOwner() const;
    Added appendListFile(const QString& path, ListFormat format);
    // Appends `paths` in one insertion, selects the first and writes once.
    Added appendEntries(const QStringList& paths);

    PlaylistModel m_model;
    QPointer<QComboBox> m_view;
    QString m_path;
    // The list file's text encoding, remembered from the last read (unset before it).
    std::optional<sys::TextEncoding> m_encoding;
};
