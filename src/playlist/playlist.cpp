#include "playlist/playlist.h"

#include "platform/system/atomicfile.h"
#include "platform/system/listfile.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name on one line, its breaks shown as ↵.
QString shownName(const QString& path)
{
    QString shown = path;
    shown.replace(QLatin1String("\r\n"), QStringLiteral("↵")).replace(u'\r', u'↵').replace(u'\n', u'↵');
    return shown;
}

// The name, then why the list cannot hold it.
QString refusalText(const QString& path, Playlist::Refusal why)
{
    return shownName(path) + u'\r' +
           (why == Playlist::Refusal::LineBreak
                ? QStringLiteral("は名前に改行を含むため、リストに追加できません")
                : QStringLiteral("は名前の文字コードが正しくないため、リストに追加できません"));
}

} // namespace

Playlist::Playlist(QComboBox* view, QString listPath) : m_view(view), m_path(std::move(listPath))
{
    if (!m_view)
        return;
    m_view->setModel(&m_model);
    // The model and the list move their current rows alike as rows come and go; these carry a
    // choice made on either side to the other.
    QObject::connect(m_view, &QComboBox::currentIndexChanged, &m_model, &PlaylistModel::setCurrentRow);
    // A list told of a row it already shows would report it again when the list became empty.
    QObject::connect(&m_model, &PlaylistModel::currentRowChanged, view, [view](int row) {
        if (view->currentIndex() != row)
            view->setCurrentIndex(row);
    });
}

Playlist::~Playlist()
{
    // The list may outlive the model: nothing it says reaches the model any more.
    if (m_view)
        QObject::disconnect(m_view, nullptr, &m_model, nullptr);
}

QWidget* Playlist::dialogOwner() const
{
    return m_view ? m_view->window() : nullptr;
}

void Playlist::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(
            QStringLiteral("ファイル \"%1\" を開けません。%2").arg(file.fileName(), file.errorString()));
        return;
    }
    const sys::DecodedList decoded = sys::decodeList(file.readAll());
    m_encoding = decoded.encoding;
    m_model.insertEntries(m_model.rowCount(), decoded.lines);
}

bool Playlist::save()
{
    const sys::EncodedList encoded = sys::encodeList(entries(), m_encoding.value_or(sys::TextEncoding::Ansi));
    if (const sys::FileResult<void> saved = sys::saveAtomically(m_path, encoded.bytes); !saved) {
        reportError(
            QStringLiteral("ファイル \"%1\" を作成できません。").arg(QDir::toNativeSeparators(m_path)) +
            saved.error().reason);
        return false;
    }
    // A path the remembered encoding could not hold made the file UTF-8; keep it so.
    if (m_encoding && *m_encoding != encoded.encoding)
        m_encoding = encoded.encoding;
    return true;
}

base::Expected<void, Playlist::Refusal> Playlist::checkEntry(const QString& path)
{
    if (path.contains(u'\r') || path.contains(u'\n'))
        return base::Unexpected{Refusal::LineBreak};
    // A file name whose bytes are not valid UTF-8 reaches us with U+FFFD in their place.
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path))
        return base::Unexpected{Refusal::Undecodable};
    return {};
}

Playlist::Added Playlist::append(const QString& path)
{
    if (const base::Expected<void, Refusal> checked = checkEntry(path); !checked) {
        showInfoMessage(dialogOwner(), refusalText(path, checked.error()));
        return Added::Refused;
    }
    // Only an existing list is read: any other name is an entry like the rest.
    if (const std::optional<ListFormat> format = listFormatOf(path); format && QFileInfo(path).isFile())
        return appendListFile(path, *format);
    return appendEntries({path});
}

Playlist::Added Playlist::appendListFile(const QString& path, ListFormat format)
{
    const base::Expected<ListFileContents, ListFileError> read = readListFile(path, format);
    if (!read) {
        if (read.error().kind == ListFileError::Kind::TooLarge)
            showInfoMessage(dialogOwner(),
                            shownName(path) +
                                QStringLiteral("\rは大きすぎるため、プレイリストとして読み込めません"));
        else
            reportError(QStringLiteral("ファイル \"%1\" を開けません。%2").arg(path, read.error().reason));
        return Added::Refused;
    }
    // A live stream's list is the stream: the player opens it whole.
    if (read->stream)
        return appendEntries({path});
    QStringList entries;
    for (const QString& entry : read->entries) {
        if (checkEntry(entry))
            entries.append(entry);
    }
    if (entries.isEmpty()) {
        showInfoMessage(dialogOwner(),
                        shownName(path) + QStringLiteral("\rには、リストに追加できるファイルがありません"));
        return Added::Refused;
    }
    return appendEntries(entries);
}

Playlist::Added Playlist::appendEntries(const QStringList& paths)
{
    const int n = count();
    m_model.insertEntries(n, paths);
    m_model.setCurrentRow(n);
    return save() ? Added::Yes : Added::WriteFailed;
}

void Playlist::moveCurrentUp()
{
    const int i = currentRow();
    if (i <= 0)
        return;
    const QString text = m_model.entries().at(i);
    m_model.removeEntry(i);
    m_model.insertEntry(i - 1, text);
    m_model.setCurrentRow(i - 1);
    save();
}

void Playlist::moveCurrentDown()
{
    const int i = currentRow();
    if (i < 0 || i >= count() - 1)
        return;
    const QString text = m_model.entries().at(i);
    m_model.removeEntry(i);
    m_model.insertEntry(i + 1, text);
    m_model.setCurrentRow(i + 1);
    save();
}

bool Playlist::confirmRemoveCurrent()
{
    if (count() == 0 || currentRow() < 0)
        return false;
    return askYesNo(dialogOwner(), current() + QStringLiteral("\r\nをリストから外しますが、いいですか？"));
}

bool Playlist::confirmClear()
{
    if (count() == 0)
        return false;
    return askYesNo(dialogOwner(), QStringLiteral("リストを全クリアしますが、いいですか？"));
}

void Playlist::removeCurrent()
{
    const int i = currentRow();
    if (i < 0)
        return;
    m_model.removeEntry(i);
    if (count() > 0)
        m_model.setCurrentRow(std::min(i, count() - 1));
}

void Playlist::dropCurrent()
{
    if (currentRow() >= 0)
        m_model.removeEntry(currentRow());
    m_model.setCurrentRow(-1);
}

void Playlist::clear()
{
    m_model.removeRows(0, count());
}

int Playlist::count() const
{
    return m_model.rowCount();
}

void Playlist::select(int row)
{
    m_model.setCurrentRow(row);
}

QString Playlist::current() const
{
    const int i = currentRow();
    return i >= 0 ? m_model.entries().at(i) : QString();
}

QStringList Playlist::entries() const
{
    return m_model.entries();
}

void Playlist::advance()
{
    const int index = currentRow();
    m_model.setCurrentRow(index < count() - 1 ? index + 1 : 0);
}

void Playlist::retreat()
{
    const int index = currentRow();
    m_model.setCurrentRow(index <= 0 ? count() - 1 : index - 1);
}
