#pragma once
// The logon dialog's base: the connect attempt, the use modes and the status
// texts. The attempt runs on a worker thread, so the dialog repaints and stays
// responsive while a server takes its time (the connection gives up after its
// connect timeout); the dialog cannot be closed meanwhile.
#include "ui/framework/BackgroundWork.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarnwick {

class TDBLogon;
class TDBLogonOption;
class TDialogHostKeyPrompt;

enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

class TDBLogonForm : public QDialog {
    Q_OBJECT
public:
    explicit TDBLogonForm(QWidget* parent = nullptr);
    ~TDBLogonForm() override;

    // The logon whose connection and option the dialog fills (not owned);
    // setting it runs Prepare.
    void SetConnection(TDBLogon* logon);
    TDBLogon* Connection() const { return Logon; }
    // Binds the named controls ("Can not find '<name>' in '<dialog>'" when one
    // is missing) and applies the mode's captions and status text.
    void SetFormUseMode(TFormUseMode mode);
    TFormUseMode FormUseMode() const { return Mode; }
    bool Connecting() const { return Work.Busy(); }

    // The connect button's click: the attempt, then, when the connection is
    // open and the mode is single logon, the dialog closes accepted.
    void Connect();

signals:
    // After every attempt, on the GUI thread.
    void connectFinished(bool connected);

protected:
    virtual void Prepare() = 0;
    // Runs on the worker thread: the tunnel when asked, then the connection.
    virtual void OpenConnection();
    virtual bool CheckInput() = 0;
    virtual void BeforeConnect() {}
    virtual QString GetConnectErrorHint() const { return {}; }
    virtual void LoadFromOption(const TDBLogonOption& option) = 0;
    virtual void SaveToOption(TDBLogonOption& option) = 0;

    // The SSH tunnel the next attempt uses, made when the option asks for one,
    // with the host-key question bound to this dialog.
    void PrepareTunnel();
    TBackgroundWork& Worker() { return Work; }
    void SetStatus(const QString& text, const QColor& color);
    void SetInputsEnabled(bool enabled);
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

    TDBLogon* Logon = nullptr;

private:
    QWidget* FindControl(const char* name) const;

    TFormUseMode Mode = TFormUseMode::fumSingleLogon;
    QLabel* StatusLabel = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QComboBox* RecentBox = nullptr;
    std::unique_ptr<TDialogHostKeyPrompt> HostKeyPrompt;
    TBackgroundWork Work;
};

} // namespace tarnwick
