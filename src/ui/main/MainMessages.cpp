/*
 * Sends the main window's error, information and confirmation boxes to the program's message
 * service, which takes the title before the text.
 */
#include "ui/main/MainMessages.h"

#include "ui/framework/MessageService.h"

namespace tarnwick::mainui {

void ShowError(QWidget* parent, const QString& text, const QString& title) { Messages().Error(parent, title, text); }

void ShowInfo(QWidget* parent, const QString& text, const QString& title)
{
    Messages().Information(parent, title, text);
}

bool AskOkCancel(QWidget* parent, const QString& text, const QString& title)
{
    // A No, or any other answer, counts as cancel.
    return Messages().Question(parent, title, text) == TMessageAnswer::Yes;
}

} // namespace tarnwick::mainui
