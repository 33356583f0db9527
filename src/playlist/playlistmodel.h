#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The playlist's entries, one path a row, and the current row (-1 for none). The current row
// moves with the rows as a drop-down list's does, so a list shown on the model and the model
// agree on it: rows inserted into an empty list make the first current, rows inserted before the
// current one move it down, and removing the current row makes the row now in its place current
// (the new last one when it was the last; none when the list is empty).
//
// Playlist writes the rows through insertEntry() and removeEntry(). The list a view shows edits
// the model only through its own calls (QComboBox::clear, addItem), which insertRows, setData and
// removeRows answer.
class PlaylistModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    const QStringList& entries() const { return m_entries; }
    // Inserts `texts` before `row` (count() for the end) in one insertion.
    void insertEntries(int row, const QStringList& texts);
    void insertEntry(int row, const QString& text) { insertEntries(row, {text}); }
    void removeEntry(int row);

    int currentRow() const { return m_current; }
    // A row outside the list is none.
    void setCurrentRow(int row);

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    QStringList m_entries;
    int m_current = -1;
};
