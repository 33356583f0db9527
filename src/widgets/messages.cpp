/*
 * The three free functions choose a kind and a button set and pass them to presentBox, which hands
 * the message to an installed presenter or else runs a modal QMessageBox. No pointer to the
 * presenter is kept: install() marks it by name under the application object, and each message
 * looks it up again, so destroying it brings the real boxes back.
 */
#include "widgets/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString Caption = QStringLiteral("Kinovue");
const char* const PresenterName = "kinovue-message-presenter";

bool presentBox(QWidget* owner, MessagePresenter::Kind kind, MessagePresenter::Buttons buttons,
                const QString& text)
{
    if (auto* presenter = qApp ? qApp->findChild<MessagePresenter*>(QLatin1String(PresenterName),
                                                                    Qt::FindDirectChildrenOnly)
                               : nullptr)
        return presenter->present(owner, kind, buttons, text);
    // A Question gets the information icon too; only Error differs.
    const QMessageBox::Icon icon =
        kind == MessagePresenter::Kind::Error ? QMessageBox::Critical : QMessageBox::Information;
    const QMessageBox::StandardButtons standard =
        buttons == MessagePresenter::Buttons::YesNo   ? QMessageBox::Yes | QMessageBox::No
        : buttons == MessagePresenter::Buttons::Close ? QMessageBox::StandardButtons(QMessageBox::Close)
                                                      : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(icon, Caption, text, standard, owner);
    if (buttons == MessagePresenter::Buttons::YesNo)
        box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    // With Ok or Close the result is true however the box was dismissed; with YesNo, Escape counts
    // as No and gives false.
    return buttons != MessagePresenter::Buttons::YesNo || answer == QMessageBox::Yes;
}

} // namespace

void MessagePresenter::install(MessagePresenter* presenter)
{
    presenter->setObjectName(QLatin1String(PresenterName));
    // The lookup searches direct children of the application only, so a presenter under another
    // parent would not be found.
    presenter->setParent(qApp);
}

void showInfoMessage(QWidget* owner, const QString& text)
{
    presentBox(owner, MessagePresenter::Kind::Information, MessagePresenter::Buttons::Ok, text);
}

bool askYesNo(QWidget* owner, const QString& text)
{
    return presentBox(owner, MessagePresenter::Kind::Question, MessagePresenter::Buttons::YesNo, text);
}

void reportError(const QString& text, bool closeButton)
{
    presentBox(QApplication::activeWindow(), MessagePresenter::Kind::Error,
               closeButton ? MessagePresenter::Buttons::Close : MessagePresenter::Buttons::Ok, text);
}
