#pragma once
// The PostgreSQL logon dialog: server, port, user, password, database and the
// saved logons. The tunnel settings come from the saved logon picked and are
// kept as they are.
#include "ui/main/DBLogonForm.h"

#include <QComboBox>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace tarnwick {

// A drop-down that asks before it opens: the owner may fill it first and open
// it itself afterwards.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Opens the list without asking again.
    void OpenNow() { QComboBox::showPopup(); }
    void showPopup() override;

signals:
    // The list is about to open; `open` set to false keeps it closed.
    void dropDown(bool& open);
};

class TPostgresLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TPostgresLogonForm(QWidget* parent = nullptr);

    // The database list: loaded when never loaded or when the text in the box
    // differs from the one after the last load; `open` tells whether the list
    // may open now (it opens by itself once a load ends).
    void cbbDatabaseDropDown(bool& open);
    int DatabaseListLoads() const { return Loads; }

protected:
    void Prepare() override;
    bool CheckInput() override;
    void LoadFromOption(const TDBLogonOption& option) override;
    void SaveToOption(TDBLogonOption& option) override;

private:
    void RecentLogonPicked(int index);
    void ShowHelp();

    QComboBox* cbbRecentDatabases;
    QLineEdit* edServer;
    QSpinBox* edtPort;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QCheckBox* chkSavePassword;
    TDropDownComboBox* cbbDatabase;
    QCheckBox* chkUseUnicode;
    QString LastLoadText;
    bool Loaded = false;
    int Loads = 0;
};

} // namespace tarnwick
