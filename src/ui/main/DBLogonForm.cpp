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

namespace tarnwick {
namespace {

// Asks on the GUI thread while the worker that opens the tunnel waits.
class TDialogHostKeyPrompt : public TSSHHostKeyPrompt {
public:
    TDialogHostKeyPrompt(QWidget* dialog, QString host) : Dialog(dialog), Host(std::move(host)) {}

    bool ConfirmHostKey(const std::string& question) override
    {
        const QString text = "SSH server: " + Host + "\r\n" + QString::fromStdString(question);
        bool accepted = false;
        auto ask = [&] { accepted = mainui::AskOkCancel(Dialog, text, QStringLiteral("SSH Host Key")); };
        if (QThread::currentThread() == Dialog->thread())
            ask();
        else
            QMetaObject::invokeMethod(Dialog, ask, Qt::BlockingQueuedConnection);
        return accepted;
    }

private:
    QWidget* Dialog;
    QString Host;
};

} // namespace

TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent) {}

TDBLogonForm::~TDBLogonForm() = default;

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
