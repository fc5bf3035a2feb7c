/*
 * Opens the import wizards: a new 1-to-1 job after the user picks a source kind in a dialog, a new
 * N-to-1 job directly, or a saved session loaded from a file. Every entry point catches
 * std::exception from building or loading the wizard, writes it to the global log and shows it in
 * a message box. Callers therefore see only a wizard pointer or null, or, for 1-to-1, a callback
 * that is skipped on failure. OpenSession holds the shared steps of asking for the file, building
 * the wizard and cleaning up. The two session functions differ only in dialog text, file filter
 * and how the wizard is constructed.
 */
#include "ui/wizard/WizardStart.h"

#include "log/Log.h"
#include "ui/framework/MessageService.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"

#include <QFileDialog>

namespace tarnwick {

void StartImport1To1(QWidget* parent, TDBSchemaSource* dest, TViewTable view,
                     std::function<void(TConvertWizard*)> started)
{
    // The dialog deletes itself when closed and open() returns at once, so the wizard is built
    // later, inside the accepted handler, after StartImport1To1 has already returned.
    auto* select = new TSelectSourceFileTypeDlg(parent);
    select->setAttribute(Qt::WA_DeleteOnClose);
    // Using parent as the context object drops the connection if parent is destroyed first; view
    // and started are captured by value because the handler runs after this function has returned.
    QObject::connect(select, &QDialog::accepted, parent, [select, parent, dest, view, started] {
        const QString kind = select->StoreKind();
        try {
            auto* wizard = new T1To1Wizard(kind.toStdString(), dest, parent);
            wizard->OnViewTable = view;
            wizard->ShowWizard();
            // started is called only after ShowWizard returned without throwing; an empty function
            // is skipped.
            if (started)
                started(wizard);
        } catch (const std::exception& error) {
            TLog::Global().Error(error.what());
            Messages().Error(parent, QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
        }
    });
    select->open();
}

namespace {

void ShowFailure(QWidget* parent, const std::exception& error)
{
    TLog::Global().Error(error.what());
    Messages().Error(parent, QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
}

// Asks for the file when none is named, makes the wizard and loads the session into it.
TConvertWizard* OpenSession(QWidget* parent, QString fileName, const QString& title, const QString& filter,
                            const std::function<TConvertWizard*(const std::string&)>& make, TViewTable view)
{
    if (fileName.isEmpty())
        fileName = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // A user who cancels the file dialog gets an empty name back, which returns null without any
    // message.
    if (fileName.isEmpty())
        return nullptr;
    TConvertWizard* wizard = nullptr;
    try {
        wizard = make(fileName.toStdString());
        wizard->OnViewTable = std::move(view);
        wizard->LoadSessionFile(fileName.toStdString());
        return wizard;
    } catch (const std::exception& error) {
        // wizard is still null when make itself threw, and deleting null does nothing; otherwise
        // the half-loaded wizard is freed before the error is shown.
        delete wizard;
        ShowFailure(parent, error);
        return nullptr;
    }
}

} // namespace

TConvertWizard* StartImportNTo1(QWidget* parent, TDBSchemaSource* dest, TViewTable view)
{
    try {
        auto* wizard = new TNTo1Wizard(dest, parent);
        wizard->OnViewTable = std::move(view);
        wizard->ShowWizard();
        return wizard;
    } catch (const std::exception& error) {
        ShowFailure(parent, error);
        return nullptr;
    }
}

TConvertWizard* OpenSession1To1(QWidget* parent, TDBSchemaSource* dest, TViewTable view, QString fileName)
{
    // The lambda captures dest and parent by reference, and they stay valid because OpenSession
    // calls it before this function returns; the store kind passed to the wizard comes from
    // SessionStoreKind of the chosen file.
    return OpenSession(
        parent, std::move(fileName), QStringLiteral("Open 1 To 1 Session"),
        QStringLiteral("1 To 1 Json Import Session (*.jif)"),
        [&](const std::string& file) { return new T1To1Wizard(SessionStoreKind(file), dest, parent); },
        std::move(view));
}

TConvertWizard* OpenSessionNTo1(QWidget* parent, TDBSchemaSource* dest, TViewTable view, QString fileName)
{
    // Unlike the 1-to-1 case, the file name plays no part in building the N-to-1 wizard; only
    // LoadSessionFile reads it.
    return OpenSession(
        parent, std::move(fileName), QStringLiteral("Open N To 1 Session"),
        QStringLiteral("N To 1 Json Import Session (*.jin)"),
        [&](const std::string&) { return new TNTo1Wizard(dest, parent); }, std::move(view));
}

} // namespace tarnwick
