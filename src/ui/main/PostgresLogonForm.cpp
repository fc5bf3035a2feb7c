/*
 * The PostgreSQL logon dialog. It moves values between its fields and a TPostgresDBLogonOption:
 * Prepare lists the saved logons and loads the last one used, and picking a saved logon loads that
 * one. LoadFromOption and SaveToOption copy the fields in each direction. Opening the database
 * list first connects on the worker, reads the server's database names and then opens the list
 * again. TDropDownComboBox lets that handler keep the popup shut while the names load.
 */
#include "ui/main/PostgresLogonForm.h"

#include "connection/DBLogon.h"
#include "connection/LogonTunnel.h"
#include "connection/PostgresDBLogonOption.h"
#include "dbschema/PostgresDBDictionary.h"
#include "platform/Exception.h"
#include "ui/main/MainMessages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <iterator>
#include <memory>

namespace tarnwick {
namespace {

QString Trimmed(const QLineEdit* edit) { return edit->text().trimmed(); }

// Only these five spellings read as true, so "yes", "on" or an empty text give false.
bool TrueText(const std::string& text)
{
    return text == "True" || text == "true" || text == "TRUE" || text == "1" || text == "-1";
}

} // namespace

// A handler connected directly can set open to false, and the list then stays shut.
void TDropDownComboBox::showPopup()
{
    bool open = true;
    emit dropDown(open);
    if (open)
        QComboBox::showPopup();
}

TPostgresLogonForm::TPostgresLogonForm(QWidget* parent)
    : TDBLogonForm(parent), cbbRecentDatabases(new QComboBox(this)), edServer(new QLineEdit(this)),
      edtPort(new QSpinBox(this)), edUsername(new QLineEdit(this)), edPassword(new QLineEdit(this)),
      chkSavePassword(new QCheckBox(QStringLiteral("Sa&ve Password"), this)), cbbDatabase(new TDropDownComboBox(this)),
      chkUseUnicode(new QCheckBox(QStringLiteral("Use Unicod&e"), this))
{
    setObjectName(QStringLiteral("PostgresLogonForm"));
    setWindowTitle(QStringLiteral("Logon - Tarnwick"));
    cbbRecentDatabases->setObjectName(QStringLiteral("cbbRecentDatabases"));
    cbbRecentDatabases->setEditable(false);
    cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sizes the combo for at least 24 characters of a logon name, whatever the entries hold.
    cbbRecentDatabases->setMinimumContentsLength(24);
    edServer->setObjectName(QStringLiteral("edServer"));
    edServer->setText(QStringLiteral("127.0.0.1"));
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // The range of TCP ports. QSpinBox clamps any value outside it.
    edtPort->setRange(1, 65535);
    edtPort->setValue(5432);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    cbbDatabase->setObjectName(QStringLiteral("cbbDatabase"));
    cbbDatabase->setEditable(true);
    cbbDatabase->setEditText(QStringLiteral("postgres"));
    chkUseUnicode->setObjectName(QStringLiteral("chkUseUnicode"));
    chkUseUnicode->setChecked(true);

    auto* lblConnect = new QLabel(QStringLiteral("Not Connected"), this);
    lblConnect->setObjectName(QStringLiteral("lblConnect"));
    auto* btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setDefault(true);
    auto* btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The form's labels are the fields' buddies: Alt and the marked letter moves there.
    form->addRow(QStringLiteral("&Recent Databases"), cbbRecentDatabases);
    form->addRow(QStringLiteral("&Server"), edServer);
    form->addRow(QStringLiteral("P&ort"), edtPort);
    form->addRow(QStringLiteral("&Username"), edUsername);
    form->addRow(QStringLiteral("&Password"), edPassword);
    form->addRow(QString(), chkSavePassword);
    form->addRow(QStringLiteral("&Database"), cbbDatabase);
    form->addRow(QString(), chkUseUnicode);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblConnect, 1);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Tab walks the fields top down, then the buttons as they stand.
    QWidget* order[] = {cbbRecentDatabases, edServer, edtPort, edUsername, edPassword, chkSavePassword,
                        cbbDatabase, chkUseUnicode, btnConnect, btnCancel, btnHelp};
    // Links each widget to the one before it, so 11 widgets take 10 calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnConnect, &QPushButton::clicked, this, &TPostgresLogonForm::Connect);
    connect(btnCancel, &QPushButton::clicked, this, &TPostgresLogonForm::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TPostgresLogonForm::ShowHelp);
    // activated fires only when the user picks an entry, not on setCurrentIndex, so Prepare calls
    // RecentLogonPicked itself.
    connect(cbbRecentDatabases, qOverload<int>(&QComboBox::activated), this, &TPostgresLogonForm::RecentLogonPicked);
    connect(cbbDatabase, &TDropDownComboBox::dropDown, this, &TPostgresLogonForm::cbbDatabaseDropDown);
    SetFormUseMode(TFormUseMode::fumSingleLogon);
}

// Logon must be set before this runs. Without saved logons the fields keep their defaults, except
// that the server becomes "localhost".
void TPostgresLogonForm::Prepare()
{
    TDBLogonOption& option = Logon->GetLogonOption();
    cbbRecentDatabases->clear();
    for (const std::string& name : option.GetLogonNames())
        cbbRecentDatabases->addItem(QString::fromStdString(name));
    if (cbbRecentDatabases->count() == 0) {
        edServer->setText(QStringLiteral("localhost"));
        return;
    }
    // When the last logon name is no longer in the list, the first entry is used.
    int index = cbbRecentDatabases->findText(QString::fromStdString(option.ReadLastLogonName("")));
    if (index < 0)
        index = 0;
    cbbRecentDatabases->setCurrentIndex(index);
    RecentLogonPicked(index);
}

void TPostgresLogonForm::RecentLogonPicked(int index)
{
    // Without a Logon, or with no entry picked (index -1), there is nothing to load.
    if (!Logon || index < 0)
        return;
    TDBLogonOption& option = Logon->GetLogonOption();
    try {
        option.LoadFromRegistry(cbbRecentDatabases->itemText(index).toStdString());
    } catch (const std::exception& e) {
        mainui::ShowError(this, QString::fromUtf8(e.what()));
        // When the load fails, the fields keep the values they had.
        return;
    }
    LoadFromOption(option);
}

bool TPostgresLogonForm::CheckInput()
{
    // Only the server is required. The other fields may be empty.
    if (!edServer->text().isEmpty())
        return true;
    mainui::ShowError(this, QStringLiteral("Please input Server."));
    edServer->setFocus();
    return false;
}

void TPostgresLogonForm::LoadFromOption(const TDBLogonOption& base)
{
    // dynamic_cast on a reference throws std::bad_cast when the option is not a PostgreSQL one.
    const auto& option = dynamic_cast<const TPostgresDBLogonOption&>(base);
    edUsername->setText(QString::fromStdString(option.Username));
    edPassword->setText(QString::fromStdString(option.Password));
    chkSavePassword->setChecked(option.SavePassword);
    edServer->setText(QString::fromStdString(option.Server));
    bool isNumber = false;
    // Port is kept as text. A text that is not a number, such as "" or "abc", gives 5432, and
    // "70000" is clamped to 65535.
    const int port = QString::fromStdString(option.Port).toInt(&isNumber);
    edtPort->setValue(isNumber ? port : 5432);
    cbbDatabase->setEditText(QString::fromStdString(option.Database));
    chkUseUnicode->setChecked(TrueText(option.UseUnicode));
}

void TPostgresLogonForm::SaveToOption(TDBLogonOption& base)
{
    auto& option = dynamic_cast<TPostgresDBLogonOption&>(base);
    option.Username = Trimmed(edUsername).toStdString();
    option.Password = Trimmed(edPassword).toStdString();
    option.SavePassword = chkSavePassword->isChecked();
    option.Server = Trimmed(edServer).toStdString();
    option.Port = edtPort->text().toStdString();
    option.Database = cbbDatabase->currentText().trimmed().toStdString();
    // Written as "True" or "False", which TrueText reads back.
    option.UseUnicode = chkUseUnicode->isChecked() ? "True" : "False";
}

void TPostgresLogonForm::cbbDatabaseDropDown(bool& open)
{
    // The names are loaded and the text is unchanged since that load, so open stays true and the
    // list opens at once.
    if (Loaded && cbbDatabase->currentText() == LastLoadText)
        return;
    open = false;
    // The popup stays shut. While the worker is busy, or the server is empty, nothing is loaded
    // either.
    if (!Logon || Worker().Busy() || !CheckInput())
        return;
    try {
        // The worker connects with the option, so the fields must be saved into it first.
        SaveToOption(Logon->GetLogonOption());
        PrepareTunnel();
    } catch (const std::exception& e) {
        mainui::ShowError(this, QString::fromUtf8(e.what()));
        return;
    }
    // Shared by the two lambdas: the worker fills it and the finishing step reads it.
    auto names = std::make_shared<std::vector<std::string>>();
    TDBLogon* logon = Logon;
    SetInputsEnabled(false);
    Worker().Start(
        [logon, names](TTaskContext&) {
            TConnection& connection = logon->Connection();
            logon->GetLogonOption().AssignTo(connection, logon->Tunnel());
            // Cleared so that the typed database name plays no part in the connection used for the
            // listing.
            connection.Database.clear();
            if (logon->GetLogonOption().UseSSH && logon->Tunnel()) {
                // Through SSH, the tunnel forwards to the given port, or to 5432 when none is set,
                // and the connection goes to the tunnel's local end.
                const int port = connection.Port > 0 ? connection.Port : 5432;
                const TTunnelEndpoint local = logon->Tunnel()->Open(port);
                connection.Server = local.Host;
                connection.Port = local.Port;
            }
            connection.Open();
            TPostgresDBDictionary dictionary;
            dictionary.SetConnection(&connection);
            try {
                *names = dictionary.GetDatabases();
            } catch (...) {
                // Disconnects on failure as well, then rethrows so that the failure still leaves
                // the task.
                logon->Disconnect();
                throw;
            }
            logon->Disconnect();
        },
        [this, names](const QString& error) {
            // The inputs come back on both paths, before any error box.
            SetInputsEnabled(true);
            if (!error.isEmpty()) {
                mainui::ShowError(this, error);
                return;
            }
            ++Loads;
            const QString text = cbbDatabase->currentText();
            // An empty result keeps the previous items.
            if (!names->empty()) {
                cbbDatabase->clear();
                for (const std::string& name : *names)
                    cbbDatabase->addItem(QString::fromStdString(name));
                // The typed name stays when the server has it. For example, "sales" against
                // ["postgres", "template1"] selects "postgres".
                const int index = cbbDatabase->findText(text);
                cbbDatabase->setCurrentIndex(index >= 0 ? index : 0);
            }
            // Remembered so that the next drop-down with the same text opens without a reload.
            LastLoadText = cbbDatabase->currentText();
            Loaded = true;
            // The list opens again only if the dialog was not closed while loading.
            if (isVisible())
                cbbDatabase->OpenNow();
        });
}

void TPostgresLogonForm::ShowHelp()
{
    mainui::ShowInfo(this, QStringLiteral("Help for the logon is not available yet. Give the server, port, user "
                                          "name, password and database of the PostgreSQL server to load into."),
                     QStringLiteral("Help"));
}

} // namespace tarnwick
