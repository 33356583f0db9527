// The tool bar at the designed window size (outer 750x500 under openbox, see run-with-wm.sh), in
// every theme: every button and the style list show in full on the bar, none behind the
// overflow chevron, and every style name fits the closed style list. Registered again at
// several scale factors (QT_SCALE_FACTOR), where fonts and frames round differently.
#include "themes/themes.h"
#include "windowtest.h"
#include "xwindow.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>

class TestToolBar : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    // Starts the window at the designed outer size with the given theme, once the window
    // manager has framed it.
    std::unique_ptr<MainWindow> startAtDesignedSize(int style)
    {
        WindowFixture::writeFile(m_fx->iniPath(),
                                 QStringLiteral("[form]\r\ntop=10\r\nleft=10\r\nheight=500\r\n"
                                                "width=750\r\nstyle=%1\r\n[keikoku]\r\nOnOff=0\r\n")
                                     .arg(style)
                                     .toLatin1());
        auto w = m_fx->create();
        QTRY_VERIFY_NO_RETURN(xwin::outerRect(w.get()) != xwin::clientRect(w.get()));
        QTRY_COMPARE_NO_RETURN(w->outerBounds(), QRect(10, 10, 750, 500));
        return w;
    }

    // What does not show in full on the tool bar; empty when everything does.
    static QString hiddenOnToolBar(const MainWindow* w)
    {
        const QToolBar* bar = w->controls().toolBar;
        QStringList problems;
        for (QAction* action : bar->actions()) {
            const QWidget* item = bar->widgetForAction(action);
            if (!item->isVisible() || !bar->rect().contains(item->geometry()))
                problems << QStringLiteral("%1 at %2 outside the bar's %3 (shown: %4)")
                                .arg(item->objectName(), xwin::text(item->geometry()),
                                     xwin::text(bar->rect()))
                                .arg(item->isVisible());
            // The caption inside the button's frame.
            if (const auto* button = qobject_cast<const QToolButton*>(item)) {
                const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                const int caption = button->fontMetrics().horizontalAdvance(button->text());
                if (caption + 2 * frame > button->width())
                    problems << QStringLiteral("%1: caption %2 wide in a button %3 wide")
                                    .arg(button->objectName())
                                    .arg(caption)
                                    .arg(button->width());
            }
        }
        const auto* chevron = bar->findChild<const QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (chevron && chevron->isVisible())
            problems << QStringLiteral("the overflow chevron shows");
        return problems.join(u'\n');
    }

    // The style names that the closed style list cannot show whole; empty when it shows all.
    static QString clippedStyleNames(const MainWindow* w)
    {
        const QComboBox* box = w->controls().styleList;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        option.frame = true;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QStringList clipped;
        for (int i = 0; i < box->count(); ++i) {
            const int width = box->fontMetrics().horizontalAdvance(box->itemText(i));
            if (width > field.width())
                clipped
                    << QStringLiteral("%1 (%2 in %3)").arg(box->itemText(i)).arg(width).arg(field.width());
        }
        return clipped.join(u'\n');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!xwin::run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("not found"),
                 "no window manager: run under run-with-wm.sh");
    }

    void init() { m_fx = std::make_unique<WindowFixture>(); }

    // Started in each theme: the theme is in place before the bar is first laid out.
    void everythingShowsInEveryTheme_data()
    {
        QTest::addColumn<int>("style");
        const QStringList names = ThemeManager::styleNames();
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names[i])) << i;
    }
    void everythingShowsInEveryTheme()
    {
        QFETCH(int, style);
        auto w = startAtDesignedSize(style);
        QCOMPARE(w->themes().activeStyleName(), ThemeManager::styleNames().at(style));
        QTRY_VERIFY2(hiddenOnToolBar(w.get()).isEmpty(), qPrintable(hiddenOnToolBar(w.get())));
        QVERIFY2(clippedStyleNames(w.get()).isEmpty(), qPrintable(clippedStyleNames(w.get())));
    }

    // Stepping through the themes in the list with the keys, as a user who clicked it does: the
    // bar is laid out again for each, and still shows everything.
    void everythingShowsAfterEachChange()
    {
        auto w = startAtDesignedSize(0);
        QComboBox* box = w->controls().styleList;
        // The X server counts device pixels (one screen, at the origin).
        const QPoint p = box->mapToGlobal(box->rect().center()) * box->devicePixelRatioF();
        xwin::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
        QTRY_VERIFY(box->view()->isVisible());
        xwin::xdotool({"key", "Escape"});
        QTRY_VERIFY(!box->view()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        const QStringList names = ThemeManager::styleNames();
        for (int i = 1; i < names.size(); ++i) {
            xwin::xdotool({"key", "Down"});
            QTRY_COMPARE(w->themes().activeStyleName(), names[i]);
            QTRY_VERIFY2(hiddenOnToolBar(w.get()).isEmpty(),
                         qPrintable(names[i] + u'\n' + hiddenOnToolBar(w.get())));
            QVERIFY2(clippedStyleNames(w.get()).isEmpty(),
                     qPrintable(names[i] + u'\n' + clippedStyleNames(w.get())));
        }
    }
};

QTEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
