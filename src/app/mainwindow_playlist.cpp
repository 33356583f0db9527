// The playlist commands and the list file.
#include "app/unit1.h"

#include "platform/system/listfile.h"
#include "platform/system/textcodec.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

static QStringList playlistItems(const QComboBox* box)
{
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

void TForm0123456789::loadList()
{
    QFile file(listPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(
            QStringLiteral("ファイル \"%1\" を開けません。%2").arg(file.fileName(), file.errorString()));
        return;
    }
    const sys::DecodedList decoded = sys::decodeList(file.readAll());
    ListEncoding = decoded.encoding;
    ComboBox1->addItems(decoded.lines);
}

bool TForm0123456789::saveList()
{
    const sys::EncodedList encoded =
        sys::encodeList(playlistItems(ComboBox1), ListEncoding.value_or(sys::TextEncoding::Ansi));
    if (const auto error = sys::writeFileAtomically(listPath(), encoded.bytes)) {
        reportError(*error);
        return false;
    }
    // A path the remembered encoding could not hold made the file UTF-8; keep it so.
    if (ListEncoding && *ListEncoding != encoded.encoding)
        ListEncoding = encoded.encoding;
    return true;
}

std::optional<QString> TForm0123456789::listEntryRefusal(const QString& path)
{
    // The list file holds one path a line, so a line break would split the entry in two.
    const bool lineBreak = path.contains(u'\r') || path.contains(u'\n');
    // A file name whose bytes are not valid UTF-8 reaches us with U+FFFD in their place, and
    // that name no longer leads to the file.
    const bool undecodable = path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path);
    if (!lineBreak && !undecodable)
        return std::nullopt;
    QString shown = path;
    shown.replace(QLatin1String("\r\n"), QStringLiteral("↵")).replace(u'\r', u'↵').replace(u'\n', u'↵');
    return shown + u'\r' +
           (lineBreak ? QStringLiteral("は名前に改行を含むため、リストに追加できません")
                      : QStringLiteral("は名前の文字コードが正しくないため、リストに追加できません"));
}

bool TForm0123456789::acceptListEntry(const QString& path)
{
    const std::optional<QString> refusal = listEntryRefusal(path);
    if (refusal)
        showInfoMessage(this, *refusal);
    return !refusal;
}

bool TForm0123456789::comboTuika(QObject*, const QString& filmei)
{
    if (!acceptListEntry(filmei))
        return false;
    const int n = ComboBox1->count();
    ComboBox1->addItem(filmei);
    ComboBox1->setCurrentIndex(n);
    return saveList();
}

void TForm0123456789::acOpenExecute(QObject*)
{
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    if (comboTuika(this, QFileInfo(path).absoluteFilePath()))
        selectPlay(this);
}

void TForm0123456789::ueIdou(QObject*)
{
    const int i = ComboBox1->currentIndex();
    if (i <= 0)
        return;
    const QString text = ComboBox1->itemText(i);
    ComboBox1->removeItem(i);
    ComboBox1->insertItem(i - 1, text);
    ComboBox1->setCurrentIndex(i - 1);
    saveList();
}

void TForm0123456789::sitaIdou(QObject*)
{
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i >= ComboBox1->count() - 1)
        return;
    const QString text = ComboBox1->itemText(i);
    ComboBox1->removeItem(i);
    ComboBox1->insertItem(i + 1, text);
    ComboBox1->setCurrentIndex(i + 1);
    saveList();
}

void TForm0123456789::acDeleteExecute(QObject*)
{
    if (ComboBox1->count() == 0 || ComboBox1->currentIndex() < 0)
        return;
    if (!askYesNo(this,
                  ComboBox1->currentText() + QStringLiteral("\r\nをリストから外しますが、いいですか？")))
        return;
    const int i = ComboBox1->currentIndex();
    graphClear();
    ComboBox1->removeItem(i);
    if (ComboBox1->count() == 0) {
        // The file keeps the entry until the next write (at the latest, the next close).
        videoClear(this);
        return;
    }
    ComboBox1->setCurrentIndex(std::min(i, ComboBox1->count() - 1));
    if (!saveList())
        return;
    selectPlay(this);
}

void TForm0123456789::acClearExecute(QObject*)
{
    if (ComboBox1->count() == 0)
        return;
    if (!askYesNo(this, QStringLiteral("リストを全クリアしますが、いいですか？")))
        return;
    ComboBox1->clear();
    if (!saveList())
        return;
    videoClear(this);
}
