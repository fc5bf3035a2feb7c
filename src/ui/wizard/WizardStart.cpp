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
    auto* select = new TSelectSourceFileTypeDlg(parent);
    select->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(select, &QDialog::accepted, parent, [select, parent, dest, view, started] {
        const QString kind = select->StoreKind();
        try {
            auto* wizard = new T1To1Wizard(kind.toStdString(), dest, parent);
            wizard->OnViewTable = view;
            wizard->ShowWizard();
            if (started)
                started(wizard);
        } catch (const std::exception& error) {
            TLog::Global().Error(error.what());
            Messages().Error(parent, QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
        }
    });
    select->open();
}

TConvertWizard* OpenSession1To1(QWidget* parent, TDBSchemaSource* dest, TViewTable view, QString fileName)
{
    if (fileName.isEmpty())
        fileName = QFileDialog::getOpenFileName(parent, QStringLiteral("Open 1 To 1 Session"), QString(),
                                                QStringLiteral("1 To 1 Json Import Session (*.jif)"));
    if (fileName.isEmpty())
        return nullptr;
    T1To1Wizard* wizard = nullptr;
    try {
        wizard = new T1To1Wizard(SessionStoreKind(fileName.toStdString()), dest, parent);
        wizard->OnViewTable = std::move(view);
        wizard->LoadSessionFile(fileName.toStdString());
        return wizard;
    } catch (const std::exception& error) {
        delete wizard;
        TLog::Global().Error(error.what());
        Messages().Error(parent, QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
        return nullptr;
    }
}

} // namespace tarnwick
