#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Every message box of the program goes through here: caption "Kinovue".

// Information icon, OK.
void showInfoMessage(QWidget* owner, const QString& text);
// A Yes/No confirmation with Yes as the default; true for Yes.
bool askYesNo(QWidget* owner, const QString& text);
// The standard error report over the active window: shows the error and lets the program go on.
// `closeButton`: a Close button instead of OK (the theme errors).
void reportError(const QString& text, bool closeButton = false);

// What shows the boxes: by default real modal message boxes. A test that wants to answer or
// record them without a modal loop gives the application object one of its own (install()); it
// is used until it is destroyed.
class MessagePresenter : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Information,
        Question,
        Error
    };
    enum class Buttons
    {
        Ok,
        Close,
        YesNo
    };

    // True for Yes (or for OK and Close, which have no other answer).
    virtual bool present(QWidget* owner, Kind kind, Buttons buttons, const QString& text) = 0;

    // Makes `presenter` the one in use; the application object owns it.
    static void install(MessagePresenter* presenter);
};
