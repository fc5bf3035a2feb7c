#pragma once
// The message boxes of the main window's classes, all through the program's
// message service (tests replace it, so no test ever waits on a box).
#include <QString>

class QWidget;

namespace tarnwick::mainui {

void ShowError(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Error"));
void ShowInfo(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Tarnwick"));
// True when the user agrees (the service asks Yes or No).
bool AskOkCancel(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Confirm"));

} // namespace tarnwick::mainui
