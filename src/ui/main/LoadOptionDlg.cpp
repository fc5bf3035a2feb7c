/*
 * The Options dialog fills its combo box from the type modes of a Postgres table creator and
 * selects that creator's default type. On OK it writes the chosen text to the settings file first.
 * Only after that write succeeds does it apply the choice to the running program and close.
 */
#include "ui/main/LoadOptionDlg.h"

#include "dbschema/FieldTypeNameMap.h"
#include "dbschema/TableCreator.h"
#include "log/Log.h"
#include "ui/framework/MessageService.h"
#include "ui_LoadOptionDlg.h"

namespace tarnwick {

TLoadOptionDlg::TLoadOptionDlg(QWidget* parent, std::string iniFileName)
    : QDialog(parent), Form(std::make_unique<Ui::LoadOptionDlg>()), IniFileName(std::move(iniFileName))
{
    Form->setupUi(this);
    connect(Form->btnOK, &QPushButton::clicked, this, &TLoadOptionDlg::accept);
    connect(Form->btnCancel, &QPushButton::clicked, this, &TLoadOptionDlg::reject);

    // When NewTableCreator gives nothing for "Postgres", the box is left with no items.
    if (const auto creator = NewTableCreator("Postgres")) {
        for (const std::string& mode : creator->TypeModes())
            Form->cbbDefaultFieldType->addItem(QString::fromStdString(mode));
        const QString current = QString::fromStdString(creator->DefaultType());
        // Qt::MatchFixedString compares without regard to case, so a default "TEXT" selects an
        // item "text". A default that matches no item becomes the box's text instead.
        const int index = Form->cbbDefaultFieldType->findText(current, Qt::MatchFixedString);
        if (index >= 0)
            Form->cbbDefaultFieldType->setCurrentIndex(index);
        else
            Form->cbbDefaultFieldType->setCurrentText(current);
    }
}

TLoadOptionDlg::~TLoadOptionDlg() = default;

void TLoadOptionDlg::accept()
{
    // The text is trimmed, so " varchar " is stored as "varchar". An empty box stores an empty
    // string.
    const std::string fieldType = Form->cbbDefaultFieldType->currentText().trimmed().toStdString();
    try {
        // An empty IniFileName means the settings file that ConfigIniFileName() names.
        WriteDefaultFieldType(IniFileName.empty() ? ConfigIniFileName() : IniFileName, fieldType);
    } catch (const std::exception& error) {
        // Nothing was stored: the dialog stays open so the user can try again or cancel.
        Messages().Error(this, windowTitle(), QString::fromUtf8(error.what()));
        return;
    }
    // This runs only after the write has succeeded, so the running value and the stored value
    // never part.
    SetDefaultFieldType(fieldType);
    QDialog::accept();
}

// The caller owns the dialog. The main window sets WA_DeleteOnClose on it.
QDialog* NewSettingsDialog(QWidget* parent) { return new TLoadOptionDlg(parent); }

} // namespace tarnwick
