#pragma once
// The "Options" dialog: the default field type that new tables give text columns.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class LoadOptionDlg;
}

namespace tarnwick {

class TLoadOptionDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the table builder's type modes and selects its default type; the
    // choice is written to `iniFileName` (the settings file when empty).
    explicit TLoadOptionDlg(QWidget* parent = nullptr, std::string iniFileName = {});
    ~TLoadOptionDlg() override;

    // "OK": stores the box's text as the default field type, in the settings
    // file and for the rest of the run, and closes.
    void accept() override;

private:
    std::unique_ptr<Ui::LoadOptionDlg> Form;
    std::string IniFileName;
};

// A new, unowned options dialog, as the main window's "Settings" command shows it.
QDialog* NewSettingsDialog(QWidget* parent = nullptr);

} // namespace tarnwick
