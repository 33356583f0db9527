#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers modal boxes as they appear (they run their own loop, so a test cannot wait for
// them directly) and records what they said.
class ModalWatcher : public QObject
{
public:
    // The button pressed on each message box; QMessageBox::NoButton presses the default.
    explicit ModalWatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton) : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
        m_timer.start(10);
    }

    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QStringList captions;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts.append(box->text());
        icons.append(box->icon());
        captions.append(box->windowTitle());
        QAbstractButton* button = box->button(m_answer);
        if (m_answer == QMessageBox::NoButton)
            button = box->defaultButton();
        if (!button)
            button = box->buttons().value(0);
        if (button)
            button->click();
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
