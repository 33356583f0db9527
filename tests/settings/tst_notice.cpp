#include "tst_notice.h"

#include "settings/startupnotice.h"
#include "themes/themes.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

void TestNotice::cleanup() {}

void TestNotice::wholeTextInViewWithoutBreaks_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString& name : ThemeManager::styleNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestNotice::wholeTextInViewWithoutBreaks()
{
    QFETCH(QString, theme);
    ThemeManager themes;
    QVERIFY(themes.trySetStyle(theme));
    StartupNotice notice;
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    const QPlainTextEdit* memo = notice.Memo2;
    // Every line of the text is one line on screen: none is broken inside a word...
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
    // ...and all of them are in view, with nothing to scroll to.
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
}
