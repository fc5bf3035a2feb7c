#include "ui/main/DBLogonForm.h"

#include "connection/DBLogon.h"
#include "connection/LogonSSHTunnel.h"
#include "connection/SSHHostKeyPrompt.h"
#include "platform/Exception.h"
#include "ui/main/MainMessages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace tarnwick {

// Asks on the GUI thread while the worker that opens the tunnel waits. The
// wait ends with the key refused when the dialog goes away first (its worker
// must end before it can), so the question never holds the dialog's end.
class TDialogHostKeyPrompt : public TSSHHostKeyPrompt {
public:
    TDialogHostKeyPrompt(QWidget* dialog, QString host)
        : Dialog(dialog), Host(std::move(host)), State(std::make_shared<TState>())
    {
    }

    bool ConfirmHostKey(const std::string& question) override
    {
        const QString text = "SSH server: " + Host + "\r\n" + QString::fromStdString(question);
        if (QThread::currentThread() == Dialog->thread())
            return Ask(Dialog, text);
        {
            std::lock_guard lock(State->Lock);
            if (State->Cancelled)
                return false;
            State->Answered = false;
        }
        // Dropped when the dialog goes first. The box runs its own event loop, so
        // the dialog and this prompt may be gone when it returns: only the
        // shared state is touched afterwards.
        QMetaObject::invokeMethod(
            Dialog,
            [dialog = Dialog, text, state = State] {
                const bool accepted = Ask(dialog, text);
                std::lock_guard lock(state->Lock);
                state->Accepted = accepted;
                state->Answered = true;
                state->Changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(State->Lock);
        State->Changed.wait(lock, [this] { return State->Answered || State->Cancelled; });
        return State->Answered && State->Accepted && !State->Cancelled;
    }

    // On the GUI thread: a waiting question ends refused, later ones are refused at once.
    void Cancel()
    {
        std::lock_guard lock(State->Lock);
        State->Cancelled = true;
        State->Changed.notify_all();
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Answered = false;
        bool Accepted = false;
        bool Cancelled = false;
    };

    static bool Ask(QWidget* dialog, const QString& text)
    {
        return mainui::AskOkCancel(dialog, text, QStringLiteral("SSH Host Key"));
    }

    QWidget* Dialog;
    QString Host;
    std::shared_ptr<TState> State;
};

TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent) {}

TDBLogonForm::~TDBLogonForm()
{
    if (!HostKeyPrompt)
        return;
    // A worker waiting for the host-key answer gets a refusal, so that Work's
    // end (which waits for the worker) does not wait for ever.
    HostKeyPrompt->Cancel();
    // The tunnel outlives the dialog: it must not keep asking a prompt that is gone.
    if (auto* ssh = Logon ? dynamic_cast<TLogonSSHTunnel*>(Logon->Tunnel()) : nullptr)
        if (ssh->Connection().HostKeyPrompt() == HostKeyPrompt.get())
            ssh->Connection().SetHostKeyPrompt(nullptr);
}

void TDBLogonForm::SetConnection(TDBLogon* logon)
{
    Logon = logon;
    if (Logon)
        Prepare();
}

QWidget* TDBLogonForm::FindControl(const char* name) const
{
    auto* control = findChild<QWidget*>(QString::fromLatin1(name));
    if (!control)
        throw Exception(std::string("Can not find '") + name + "' in '" + objectName().toStdString() + "'");
    return control;
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode)
{
    StatusLabel = qobject_cast<QLabel*>(FindControl("lblConnect"));
    ConnectButton = qobject_cast<QPushButton*>(FindControl("btnConnect"));
    HelpButton = qobject_cast<QPushButton*>(FindControl("btnHelp"));
    RecentBox = qobject_cast<QComboBox*>(FindControl("cbbRecentDatabases"));
    Mode = mode;
    const bool hidden = mode == TFormUseMode::fumSwitchLogon;
    ConnectButton->setVisible(!hidden);
    HelpButton->setVisible(!hidden);
    StatusLabel->setVisible(!hidden);
    ConnectButton->setText(mode == TFormUseMode::fumConfig ? QStringLiteral("Test Connection") : QStringLiteral("Connect"));
    SetStatus(mode == TFormUseMode::fumConfig ? QString() : QStringLiteral("Not Connected."),
              palette().color(QPalette::WindowText));
}

void TDBLogonForm::SetStatus(const QString& text, const QColor& color)
{
    if (!StatusLabel)
        return;
    QPalette colours = StatusLabel->palette();
    colours.setColor(QPalette::WindowText, color);
    StatusLabel->setPalette(colours);
    StatusLabel->setText(text);
}

void TDBLogonForm::SetInputsEnabled(bool enabled)
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != StatusLabel)
            child->setEnabled(enabled);
}

void TDBLogonForm::PrepareTunnel()
{
    TDBLogonOption& option = Logon->GetLogonOption();
    if (!option.UseSSH)
        return;
    if (!Logon->Tunnel())
        Logon->SetTunnel(std::make_unique<TLogonSSHTunnel>());
    if (auto* ssh = dynamic_cast<TLogonSSHTunnel*>(Logon->Tunnel())) {
        const QString host = QString::fromStdString(option.SSHOption->SSHHost);
        HostKeyPrompt = std::make_unique<TDialogHostKeyPrompt>(this, host);
        ssh->Connection().SetHostKeyPrompt(HostKeyPrompt.get());
    }
}

void TDBLogonForm::OpenConnection() { Logon->ConnectWithOption(); }

void TDBLogonForm::Connect()
{
    if (!Logon || Work.Busy() || !CheckInput())
        return;
    SetStatus(QStringLiteral("Connecting ..."), palette().color(QPalette::WindowText));
    BeforeConnect();
    try {
        SaveToOption(Logon->GetLogonOption());
        PrepareTunnel();
    } catch (const std::exception& e) {
        SetStatus(QStringLiteral("Cannot Connect."), Qt::red);
        mainui::ShowError(this, QString::fromUtf8(e.what()) + GetConnectErrorHint());
        emit connectFinished(false);
        return;
    }
    SetInputsEnabled(false);
    Work.Start([this](TTaskContext&) { OpenConnection(); },
               [this](const QString& error) {
                   SetInputsEnabled(true);
                   const bool open = error.isEmpty() && Logon->IsConnected();
                   if (open) {
                       SetStatus(Mode == TFormUseMode::fumConfig ? QStringLiteral("Successful!") : QStringLiteral("Connected."),
                                 QColor(0, 128, 0));
                   } else {
                       SetStatus(QStringLiteral("Cannot Connect."), Qt::red);
                       mainui::ShowError(this, (error.isEmpty() ? QStringLiteral("Not connected.") : error) + GetConnectErrorHint());
                   }
                   emit connectFinished(open);
                   if (open && Mode == TFormUseMode::fumSingleLogon)
                       accept();
               });
}

void TDBLogonForm::reject()
{
    if (!Work.Busy())
        QDialog::reject();
}

void TDBLogonForm::closeEvent(QCloseEvent* event)
{
    if (Work.Busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace tarnwick
