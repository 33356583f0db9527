#include "tst_about.h"

#include "settings/about.h"
#include "windowtest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

void TestAbout::versionLineAndHelpText()
{
    TAboutBox box;
    QCOMPARE(box.Label1->text(), QStringLiteral("Kinovue V2.8"));
    const QStringList lines = box.Memo1->toPlainText().split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 50);
    QCOMPARE(lines[0], QStringLiteral("Kinovue V2.8"));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[2], QStringLiteral("【概要】"));
    QVERIFY(box.Memo1->isReadOnly());
    // The sections the help text is made of, in order.
    int at = 0;
    for (const char* heading :
         {"【概要】", "【ソフトの種類】", "【動作環境】", "【インストールとアンインストール】", "【機能】",
          "【管理者権限について】", "【使い方】", "【バージョン履歴】"}) {
        const int next = lines.indexOf(QString::fromUtf8(heading), at);
        QVERIFY2(next > at || (at == 0 && next == 2), heading);
        at = next;
    }
}

void TestAbout::oneModelessWindowKeepsItsScrollPosition()
{
    WindowFixture fx;
    auto w = fx.create();
    TAboutBox box;
    w->setAboutBox(&box);
    w->acAboutExecute(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!box.isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QScrollBar* bar = box.Memo1->verticalScrollBar();
    QVERIFY(bar->maximum() > 10);
    bar->setValue(10);

    w->acAboutExecute(nullptr);
    QVERIFY(box.close()); // the close box hides it
    QVERIFY(!box.isVisible());
    w->acAboutExecute(nullptr);
    QVERIFY(box.isVisible());
    QCOMPARE(bar->value(), 10);
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    QCOMPARE(shown, 1);
}
