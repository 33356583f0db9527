#include "widgets/focushome.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

bool userPlacesFocus(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
}

bool focusComesBack(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

FocusHome::FocusHome(QWidget* home, const QList<QWidget*>& onlyByChoice, QObject* parent)
    : QObject(parent), m_home(home)
{
    for (QWidget* widget : onlyByChoice) {
        m_guarded << widget;
        widget->installEventFilter(this);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void FocusHome::focusChanged(QWidget* now)
{
    // Focus leaving the window (another window active, a popup open) is no choice of the
    // user's within it; focus on another of its widgets is.
    if (!now || !m_home || now->window() != m_home->window())
        return;
    if (!m_guarded.contains(now))
        m_chosen = nullptr;
}

bool FocusHome::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::FocusIn)
        return false;
    auto* list = static_cast<QWidget*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (userPlacesFocus(reason)) {
        m_chosen = list;
        return false;
    }
    if (list == m_chosen && focusComesBack(reason))
        return false;
    if (!m_home || !m_home->isVisible() || !m_home->isEnabled() || m_home->window() != list->window())
        return false;
    // At once, not queued: keys already on their way would reach the list first.
    m_home->setFocus(Qt::OtherFocusReason);
    return true;
}
