/*
 * Wraps the destination logon dialog for the main window. The constructor creates the dialog for
 * the factory's database type and forwards the dialog's close to a one-shot callback. LogOn arms
 * that callback and opens the dialog window-modal, while LogOff and IsConnected go straight to the
 * factory's logon.
 */
#include "ui/main/DBFacade.h"

#include "connection/DBLogon.h"
#include "convert/DBObjectFactory.h"
#include "convert/RttiUtil.h"
#include "ui/main/PostgresLogonForm.h"

namespace tarnwick {
namespace {

// The logon dialog of the database type, from the class registry when a
// dialog class is registered for it.
TDBLogonForm* NewLogonForm(const std::string& dbType, QWidget* parent)
{
    const std::string name = QualifiedRoleClass(dbType, "LogonForm");
    TDBLogonForm* form = nullptr;
    // A registered class lets a database type supply its own dialog; otherwise the PostgreSQL form
    // is used.
    if (TRttiUtil::IsRegistered(name))
        form = TRttiUtil::CreateAs<TDBLogonForm>(name).release();
    else
        form = new TPostgresLogonForm;
    // The Qt::Dialog flag keeps the form a separate window even though it now has a parent.
    form->setParent(parent, form->windowFlags() | Qt::Dialog);
    return form;
}

} // namespace

TDBFacade::TDBFacade(TDBObjectFactory& factory, QWidget* dialogParent)
    : QObject(dialogParent), DBFactory(factory), Form(NewLogonForm(factory.GetDBType(), dialogParent))
{
    Form->setWindowModality(Qt::WindowModal);
    connect(Form, &QDialog::finished, this, [this] {
        // Moving Done out clears it first, so a later finished signal without a new LogOn calls
        // nothing.
        if (auto done = std::move(Done))
            done(IsConnected());
    });
}

TDBFacade::~TDBFacade() = default;

void TDBFacade::LogOn(std::function<void(bool)> done)
{
    // While the dialog is open, a second LogOn is ignored and its callback is dropped without
    // being called.
    if (Form->isVisible())
        return;
    DBFactory.GetLogon().Disconnect();
    Done = std::move(done);
    Form->SetConnection(&DBFactory.GetLogon());
    Form->SetFormUseMode(TFormUseMode::fumSingleLogon);
    Form->open();
}

bool TDBFacade::LogOff()
{
    DBFactory.GetLogon().Disconnect();
    return !IsConnected();
}

bool TDBFacade::IsConnected() const { return DBFactory.GetLogon().IsConnected(); }

} // namespace tarnwick
