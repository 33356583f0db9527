#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the keyboard focus off some widgets (lists whose keys change the program's state)
// unless the user puts it there: by Tab, a click or a shortcut. Whenever the focus would land
// on one of them otherwise (the window's first activation, a window manager handing the focus
// back, a closed popup or dialog), `home` takes it instead. A list the user chose keeps the
// focus when it comes back to it, until the focus moves on within the window. UI thread only.
class FocusHome : public QObject
{
public:
    FocusHome(QWidget* home, const QList<QWidget*>& onlyByChoice, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void focusChanged(QWidget* now);

    QPointer<QWidget> m_home;
    QList<QPointer<QWidget>> m_guarded;
    // The list the user last put the focus on, while the focus has not moved elsewhere in the
    // window since.
    QPointer<QWidget> m_chosen;
};

// Whether a focus change with this reason is the user's own doing.
bool userPlacesFocus(Qt::FocusReason reason);
// Whether it only gives the focus back to the widget that had it (window activation, a popup
// closing).
bool focusComesBack(Qt::FocusReason reason);
