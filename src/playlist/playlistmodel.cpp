/*
 * Keeps the playlist's paths in a string list and answers a Qt view's reads and edits of it. Both
 * ways of adding rows meet in insertEntries() and both ways of removing them in removeRows(), so
 * the current row is adjusted in those two places. There the list and the current row change
 * between the begin and end calls, and currentRowChanged goes out after them.
 */
#include "playlist/playlistmodel.h"

#include <algorithm>

int PlaylistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_entries.at(index.row());
}

bool PlaylistModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    m_entries[index.row()] = value.toString();
    // Both roles are named because data() gives the same text for either.
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool PlaylistModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > m_entries.size() || count < 1)
        return false;
    QStringList empty;
    for (int i = 0; i < count; ++i)
        empty.append(QString());
    insertEntries(row, empty);
    return true;
}

bool PlaylistModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_entries.size())
        return false;
    const int before = m_current;
    beginRemoveRows({}, row, row + count - 1);
    m_entries.remove(row, count);
    // Settled before the views hear of the removal: a list shown on the model reports its own
    // current row then, and finds the model there already.
    if (m_current >= row + count)
        m_current -= count;
    else if (m_current >= row)
        m_current = m_entries.isEmpty() ? -1 : std::min(m_current, int(m_entries.size()) - 1);
    endRemoveRows();
    if (m_current != before)
        Q_EMIT currentRowChanged(m_current);
    return true;
}

void PlaylistModel::insertEntries(int row, const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    row = std::clamp(row, 0, int(m_entries.size()));
    const int before = m_current;
    beginInsertRows({}, row, row + int(texts.size()) - 1);
    for (int i = 0; i < texts.size(); ++i)
        m_entries.insert(row + i, texts.at(i));
    // The sizes match only when the list was empty before. Otherwise, with row 2 current, three
    // texts inserted at row 2 make it 5, and none (-1) stays none.
    if (m_entries.size() == texts.size())
        m_current = 0;
    else if (m_current >= row)
        m_current += int(texts.size());
    endInsertRows();
    if (m_current != before)
        Q_EMIT currentRowChanged(m_current);
}

void PlaylistModel::removeEntry(int row)
{
    removeRows(row, 1);
}

void PlaylistModel::setCurrentRow(int row)
{
    if (row < 0 || row >= m_entries.size())
        row = -1;
    // Ends the exchange when a list and the model report their current row to each other.
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(row);
}
