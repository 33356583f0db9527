/*
 * Checks the About box first on its own, then as the main window opens it. The second test hands
 * its own box to the window through setAboutBox, so it can inspect the object showAbout acts on. A
 * scroll position and a count of visible boxes prove that the same box returns.
 */
#include "tst_about.h"

#include "settings/aboutbox.h"
#include "windowtest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

void TestAbout::versionLineAndHelpText()
{
    AboutBox box;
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
        // indexOf gives -1 for a missing heading and starts at the previous hit, so an absent or
        // misplaced heading fails.
        const int next = lines.indexOf(QString::fromUtf8(heading), at);
        QVERIFY2(next > at || (at == 0 && next == 2), heading);
        at = next;
    }
}

void TestAbout::oneModelessWindowKeepsItsScrollPosition()
{
    WindowFixture fx;
    auto w = fx.create();
    AboutBox box;
    w->setAboutBox(&box);
    w->showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!box.isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QScrollBar* bar = box.Memo1->verticalScrollBar();
    // Without this much room to scroll, setValue(10) would be cut down to the maximum.
    QVERIFY(bar->maximum() > 10);
    bar->setValue(10);

    w->showAbout();
    QVERIFY(box.close()); // the close box hides it
    QVERIFY(!box.isVisible());
    w->showAbout();
    QVERIFY(box.isVisible());
    QCOMPARE(bar->value(), 10);
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    QCOMPARE(shown, 1);
}
