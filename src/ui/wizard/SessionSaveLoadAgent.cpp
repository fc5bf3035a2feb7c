/*
 * Shows the save dialog for a wizard's session and writes the session from the wizard's pages,
 * guarding against losing work when a save throws. Whatever dialogs `SessionDialogs()` returns are
 * what `TSessionManager` asks through; tests install their own, and otherwise a single static
 * `TWindowSessionDialogs` is used. The "Save && Make Batch File" button reaches a settable hook
 * through `THookBatchFileMaker`, which the agent owns and hands to every manager it creates. Each
 * save builds a fresh manager. If any step throws, the session's previous file name is put back
 * and the error is logged and shown.
 */
#include "ui/wizard/SessionSaveLoadAgent.h"

#include "log/Log.h"
#include "session/ConvertSession.h"
#include "ui/framework/ConvertSessionFormMapper.h"
#include "ui/framework/MessageService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// A function-local static, built on first use, so installing dialogs and reading them always use
// one shared slot.
std::unique_ptr<TSessionDialogs>& Installed()
{
    static std::unique_ptr<TSessionDialogs> dialogs;
    return dialogs;
}

std::function<void(const std::string&)>& BatchHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

class THookBatchFileMaker : public TSessionBatchFileMaker {
public:
    // The hook is read at call time, not at construction, so a hook set after the agent exists
    // still applies. With no hook set, the call does nothing.
    void MakeBatchFile(const std::string& sessionFile) override
    {
        if (BatchHook())
            BatchHook()(sessionFile);
    }
};

// "a|*.a|b|*.b" as the file dialog's "a (*.a);;b (*.b)": the names already say the masks.
QString DialogFilter(const std::string& filter)
{
    // Example: "Session|*.ses|All|*.*" gives parts Session, *.ses, All, *.*. Only even indexes are
    // kept, so the result is "Session;;All". With an odd count the last name is still kept, and an
    // empty filter gives an empty string.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

} // namespace

TSessionDialogs& SessionDialogs()
{
    static TWindowSessionDialogs window;
    // An installed object wins. Installing null makes `Installed()` false again, so the static
    // window dialogs answer.
    return Installed() ? *Installed() : window;
}

void InstallSessionDialogs(std::unique_ptr<TSessionDialogs> dialogs) { Installed() = std::move(dialogs); }

void SetMakeBatchFileHook(std::function<void(const std::string&)> hook) { BatchHook() = std::move(hook); }

// ---- save dialog

TSaveSessionDlg::TSaveSessionDlg(const TSaveDialogRequest& request, TSessionDialogs::NameCheck check,
                                 QWidget* parent)
    : QDialog(parent), Check(std::move(check))
{
    setObjectName(QStringLiteral("TSaveSessionDlg"));
    setWindowTitle(QString::fromStdString(request.Caption));
    auto* layout = new QVBoxLayout(this);
    auto* description = new QLabel(QString::fromStdString(request.Description));
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setWordWrap(true);
    layout->addWidget(description);
    auto* row = new QHBoxLayout;
    edtFileName = new QLineEdit(QString::fromStdString(request.FileName));
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setMinimumWidth(420);
    row->addWidget(edtFileName, 1);
    auto* browse = new QToolButton;
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setText(QStringLiteral("..."));
    row->addWidget(browse);
    layout->addLayout(row);
    const QString filter = DialogFilter(request.FileFilter);
    // The lambda captures the converted filter by value because `request` may not outlive the
    // constructor. Cancelling the file dialog gives an empty name and leaves the typed text
    // unchanged.
    connect(browse, &QToolButton::clicked, this, [this, filter] {
        const QString name = QFileDialog::getSaveFileName(this, windowTitle(), edtFileName->text(), filter);
        if (!name.isEmpty())
            edtFileName->setText(name);
    });
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* batch = buttons->addButton(QStringLiteral("Save && Make Batch File"), QDialogButtonBox::ActionRole);
    batch->setObjectName(QStringLiteral("btnSaveBatch"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(TSaveDialogButton::Ok); });
    connect(batch, &QPushButton::clicked, this, [this] { Confirm(TSaveDialogButton::SaveAndMakeBatchFile); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveSessionDlg::Confirm(TSaveDialogButton button)
{
    std::string finalName;
    // The check receives the raw text and may hand back a different final name. A non-empty
    // message means the name was refused.
    const std::string message = Check(edtFileName->text().toStdString(), finalName);
    if (!message.empty()) {
        Messages().Warning(this, windowTitle(), QString::fromStdString(message));
        edtFileName->setFocus();
        return;
    }
    // The button and name are stored before `accept()` so that `RunSaveDialog` can read them after
    // `exec()` returns.
    Pressed = button;
    Final = finalName;
    accept();
}

bool TWindowSessionDialogs::AskYesNo(const std::string& text)
{
    return Messages().Question(QApplication::activeWindow(), QStringLiteral("Tarnwick"),
                               QString::fromStdString(text)) == TMessageAnswer::Yes;
}

TSaveDialogButton TWindowSessionDialogs::RunSaveDialog(const TSaveDialogRequest& request, const NameCheck& check,
                                                       std::string& finalName)
{
    TSaveSessionDlg dialog(request, check, QApplication::activeWindow());
    // Escape, the window's close box and "Cancel" all end as not accepted, and in each case
    // `finalName` is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return TSaveDialogButton::Cancel;
    finalName = dialog.FinalName();
    return dialog.Button();
}

// ---- agent

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper)
    : Session(session), Mapper(mapper), BatchMaker(std::make_unique<THookBatchFileMaker>())
{
}

TConvertSessionSaveLoadAgent::~TConvertSessionSaveLoadAgent() = default;

void TConvertSessionSaveLoadAgent::ShowError(const std::exception& error)
{
    TLog::Global().Error(std::string("Saving the session: ") + error.what());
    Messages().Error(QApplication::activeWindow(), QStringLiteral("Save Session"), QString::fromStdString(error.what()));
}

bool TConvertSessionSaveLoadAgent::SaveChanged()
{
    const std::string boundTo = Session.FileName;
    try {
        // The page options are written into the session before the manager is asked, so it works
        // on the user's current choices.
        Mapper.SaveSessionOptions();
        TSessionManager manager(BatchMaker.get(), &SessionDialogs());
        // A false answer from `ConfirmSave` means the wizard may close without saving, so the
        // result is true.
        if (!manager.ConfirmSave(Session))
            return true;
        // Pages are checked only once a save has been chosen. Invalid pages keep the wizard open.
        if (!Mapper.ValidatePages())
            return false;
        manager.SaveAs(Session);
        return true;
    } catch (const std::exception& error) {
        // Closing now would lose the user's work without a word. The session
        // stays bound to the file it had, not to the one that failed.
        Session.FileName = boundTo;
        ShowError(error);
        return false;
    }
}

bool TConvertSessionSaveLoadAgent::SaveSessionAs()
{
    const std::string boundTo = Session.FileName;
    try {
        // Here the pages are checked before anything is written into the session, so an invalid
        // page leaves the session as it was.
        if (!Mapper.ValidatePages())
            return false;
        Mapper.SaveSessionOptions();
        TSessionManager manager(BatchMaker.get(), &SessionDialogs());
        return manager.SaveAs(Session);
    } catch (const std::exception& error) {
        // Same recovery as in `SaveChanged`: the file name is restored and the error shown, and
        // the caller sees false.
        Session.FileName = boundTo;
        ShowError(error);
        return false;
    }
}

void TConvertSessionSaveLoadAgent::ReadSession(const std::string& fileName)
{
    Session.LoadFromFile(fileName);
}

void TConvertSessionSaveLoadAgent::ShowSession()
{
    Mapper.LoadSessionOptions();
}

} // namespace tarnwick
