// Qt's own dialogs and buttons read in Japanese, like the rest of the window, even when the
// user's locale is not Japanese: this test runs under LANG=C and LC_ALL=C and loads Qt's
// translation as the program's entry does.
#include "app/qtjapanese.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Presses a button once the current handler has returned (a press may open a modal loop).
void pressLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

QString labelText(const QWidget* dialog, const char* name)
{
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

} // namespace

class TestJapanese : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        // Otherwise the test would prove nothing about other locales.
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        QVERIFY(installQtJapanese(*qApp));
    }
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    void confirmationsAskYesOrNoInJapanese()
    {
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({fixturePath("tone.wav")}));
        auto w = m_fx->create({}, false);
        QStringList buttons;
        ModalPoller poller([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || !buttons.isEmpty())
                return;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            pressLater(box->button(QMessageBox::No));
        });
        w->clearPlaylist();
        buttons.sort();
        QCOMPARE(buttons, QStringList({QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
        QCOMPARE(w->controls().playlistBox->count(), 1); // answered No
    }

    void openDialogAndItsMessagesInJapanese()
    {
        auto w = m_fx->create({}, false);
        QStringList texts;
        QString notFound;
        bool typed = false;
        ModalPoller poller([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                notFound = box->text();
                pressLater(box->buttons().value(0));
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!buttons)
                return;
            if (!typed) {
                typed = true;
                texts << dialog->windowTitle() << labelText(dialog, "lookInLabel")
                      << labelText(dialog, "fileNameLabel") << labelText(dialog, "fileTypeLabel")
                      << dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText()
                      << buttons->button(QDialogButtonBox::Open)->text()
                      << buttons->button(QDialogButtonBox::Cancel)->text();
                // A name that is not there, typed and entered: the dialog says so in a box of its own.
                QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QStringLiteral("nosuch.mp4"));
                QMetaObject::invokeMethod(name, &QLineEdit::returnPressed, Qt::QueuedConnection);
            } else if (!notFound.isEmpty()) {
                pressLater(buttons->button(QDialogButtonBox::Cancel));
            }
        });
        w->openFile();
        QCOMPARE(texts, QStringList({QStringLiteral("開く"), QStringLiteral("アドレス:"),
                                     QStringLiteral("ファイル名(&N):"), QStringLiteral("ファイルの種類:"),
                                     QStringLiteral("すべてのファイル(*)"), QStringLiteral("開く(&O)"),
                                     QStringLiteral("キャンセル")}));
        QVERIFY2(notFound.startsWith(QStringLiteral("nosuch.mp4\nファイルが見つかりません。")),
                 qPrintable(notFound));
        QCOMPARE(w->controls().playlistBox->count(), 0); // cancelled
    }
};

QTEST_MAIN(TestJapanese)
#include "tst_japanese.moc"
