#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Calls `handle` with the active modal window every few milliseconds while it lives; modal
// windows run their own loop, so this is how a test reaches them.
class ModalPoller
{
public:
    explicit ModalPoller(std::function<void(QWidget*)> handle, int intervalMs = 10);
    ModalPoller(const ModalPoller&) = delete;
    ModalPoller& operator=(const ModalPoller&) = delete;

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_timer;
};

// Closes any modal window that opens, an Open dialog too (ModalWatcher answers only message
// boxes), and remembers that one did.
class ModalCloser
{
public:
    ModalCloser();
    bool seen = false;

private:
    ModalPoller m_poller;
};

// Answers modal boxes as they appear (they run their own loop, so a test cannot wait for
// them directly) and records what they said.
class ModalWatcher : public QObject
{
public:
    // The button pressed on each message box; QMessageBox::NoButton presses the default.
    explicit ModalWatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton);

    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QStringList captions;

private:
    void poll();

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
