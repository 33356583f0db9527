/*
 * Reaches modal windows from timers, which keep firing inside the nested loop such a window runs.
 * The poller hands a visible modal window to a callback, which the closer uses; the watcher polls
 * on its own timer.
 */
#include "modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

ModalPoller::ModalPoller(std::function<void(QWidget*)> handle, int intervalMs) : m_handle(std::move(handle))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            m_handle(modal);
    });
    m_timer.start(intervalMs);
}

ModalCloser::ModalCloser()
    : m_poller([this](QWidget* modal) {
          seen = true;
          modal->close();
      })
{}

ModalWatcher::ModalWatcher(QMessageBox::StandardButton answer) : m_answer(answer)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(10);
}

void ModalWatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Recorded before the click, which may end the box's loop. A box still open at the next tick
    // is recorded again.
    texts.append(box->text());
    icons.append(box->icon());
    captions.append(box->windowTitle());
    QAbstractButton* button = box->button(m_answer);
    if (m_answer == QMessageBox::NoButton)
        button = box->defaultButton();
    // Also covers a box that lacks the requested button; value(0) gives null when there are none.
    if (!button)
        button = box->buttons().value(0);
    if (button)
        button->click();
}
