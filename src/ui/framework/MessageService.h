#pragma once
// Every message box and input box of the window goes through the current
// message service, so that tests can put a scripted one in its place and no
// test ever waits on a modal box. The service belongs to the GUI thread.
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace tarnwick {

enum class TMessageAnswer { Yes, No, Cancel };

class TMessageService {
public:
    virtual ~TMessageService() = default;

    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes or No.
    virtual TMessageAnswer Question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes, No or Cancel; closing the box counts as Cancel.
    virtual TMessageAnswer QuestionWithCancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // A line of text; nothing when the user cancels.
    virtual std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                             const QString& initial = {}) = 0;
};

// The service in use: the Qt one unless another has been installed.
TMessageService& Messages();

// Puts a service in place of the current one and hands back the one it replaced
// (null when that was the built-in Qt service). Null restores the Qt service.
std::unique_ptr<TMessageService> InstallMessageService(std::unique_ptr<TMessageService> service);

// Message boxes and input boxes of the toolkit.
class TQtMessageService : public TMessageService {
public:
    void Information(QWidget* parent, const QString& title, const QString& text) override;
    void Warning(QWidget* parent, const QString& title, const QString& text) override;
    void Error(QWidget* parent, const QString& title, const QString& text) override;
    TMessageAnswer Question(QWidget* parent, const QString& title, const QString& text) override;
    TMessageAnswer QuestionWithCancel(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& initial) override;
};

} // namespace tarnwick
