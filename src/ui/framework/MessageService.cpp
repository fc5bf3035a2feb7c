/*
 * Keeps an installed message service in a function-local static and falls back to a static Qt
 * service. Messages chooses between them on every call, so an install takes effect from the next
 * call. TQtMessageService maps each call onto a Qt standard dialog, and the dialog's buttons onto
 * TMessageAnswer.
 */
#include "ui/framework/MessageService.h"

#include <QInputDialog>
#include <QMessageBox>

namespace tarnwick {
namespace {

std::unique_ptr<TMessageService>& Installed()
{
    // Made on first use; it owns the installed service until it is replaced or the program ends.
    static std::unique_ptr<TMessageService> service;
    return service;
}

} // namespace

TMessageService& Messages()
{
    static TQtMessageService qtService;
    auto& installed = Installed();
    // With nothing installed the built-in Qt service answers; InstallMessageService never hands
    // that one out.
    return installed ? *installed : static_cast<TMessageService&>(qtService);
}

std::unique_ptr<TMessageService> InstallMessageService(std::unique_ptr<TMessageService> service)
{
    // After the swap, `service` holds the previous one. Installing A and then B returns A;
    // installing null next returns B and brings the Qt service back.
    std::swap(Installed(), service);
    return service;
}

void TQtMessageService::Information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

void TQtMessageService::Warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

void TQtMessageService::Error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

TMessageAnswer TQtMessageService::Question(QWidget* parent, const QString& title, const QString& text)
{
    // No is the default button, so pressing Enter on an untouched box answers No.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
                   QMessageBox::Yes
               ? TMessageAnswer::Yes
               : TMessageAnswer::No;
}

TMessageAnswer TQtMessageService::QuestionWithCancel(QWidget* parent, const QString& title, const QString& text)
{
    switch (QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TMessageAnswer::Yes;
    case QMessageBox::No:
        return TMessageAnswer::No;
    // Cancel, and any other result such as closing the box, maps to Cancel; Cancel is also the
    // default button.
    default:
        return TMessageAnswer::Cancel;
    }
}

std::optional<QString> TQtMessageService::InputText(QWidget* parent, const QString& title, const QString& prompt,
                                                    const QString& initial)
{
    bool ok = false;
    QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // `ok` is false only when the dialog was cancelled. An accepted empty line comes back as an
    // empty string, not as nothing.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace tarnwick
