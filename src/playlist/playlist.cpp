#include "playlist/playlist.h"

#include "platform/system/atomicfile.h"
#include "platform/system/listfile.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name on one line (its breaks shown as ↵), then why the list cannot hold it.
QString refusalText(const QString& path, Playlist::Refusal why)
{
    QString shown = path;
    shown.replace(QLatin1String("\r\n"), QStringLiteral("↵")).replace(u'\r', u'↵').replace(u'\n', u'↵');
    return shown + u'\r' +
           (why == Playlist::Refusal::LineBreak
                ? QStringLiteral("は名前に改行を含むため、リストに追加できません")
                : QStringLiteral("は名前の文字コードが正しくないため、リストに追加できません"));
}

} // namespace

Playlist::Playlist(QComboBox* view, QString listPath) : m_view(view), m_path(std::move(listPath)) {}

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
    m_view->addItems(decoded.lines);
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
        showInfoMessage(m_view->window(), refusalText(path, checked.error()));
        return Added::Refused;
    }
    const int n = m_view->count();
    m_view->addItem(path);
    m_view->setCurrentIndex(n);
    return save() ? Added::Yes : Added::WriteFailed;
}

void Playlist::moveCurrentUp()
{
    const int i = m_view->currentIndex();
    if (i <= 0)
        return;
    const QString text = m_view->itemText(i);
    m_view->removeItem(i);
    m_view->insertItem(i - 1, text);
    m_view->setCurrentIndex(i - 1);
    save();
}

void Playlist::moveCurrentDown()
{
    const int i = m_view->currentIndex();
    if (i < 0 || i >= m_view->count() - 1)
        return;
    const QString text = m_view->itemText(i);
    m_view->removeItem(i);
    m_view->insertItem(i + 1, text);
    m_view->setCurrentIndex(i + 1);
    save();
}

bool Playlist::confirmRemoveCurrent()
{
    if (m_view->count() == 0 || m_view->currentIndex() < 0)
        return false;
    return askYesNo(m_view->window(),
                    m_view->currentText() + QStringLiteral("\r\nをリストから外しますが、いいですか？"));
}

bool Playlist::confirmClear()
{
    if (m_view->count() == 0)
        return false;
    return askYesNo(m_view->window(), QStringLiteral("リストを全クリアしますが、いいですか？"));
}

void Playlist::removeCurrent()
{
    const int i = m_view->currentIndex();
    if (i < 0)
        return;
    m_view->removeItem(i);
    if (m_view->count() > 0)
        m_view->setCurrentIndex(std::min(i, m_view->count() - 1));
}

void Playlist::clear()
{
    m_view->clear();
}

int Playlist::count() const
{
    return m_view->count();
}

QString Playlist::current() const
{
    return m_view->currentText();
}

QStringList Playlist::entries() const
{
    QStringList items;
    items.reserve(m_view->count());
    for (int i = 0; i < m_view->count(); ++i)
        items.append(m_view->itemText(i));
    return items;
}

void Playlist::advance()
{
    const int index = m_view->currentIndex();
    m_view->setCurrentIndex(index < m_view->count() - 1 ? index + 1 : 0);
}
