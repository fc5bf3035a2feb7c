/*
 * Builds a dialog whose widgets carry the object names that the control packages' BindControls
 * look up, so the target step's parts can run on it. A form holds the schema box, the table box
 * with its New and Refresh buttons, the load type and the update key. Below the form come the
 * field grid and the select all and select none buttons.
 */
#include "guitarget/TargetHostDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tarnwick::test {
namespace {

// Creates a control owned by the parent and gives it the name a package binds by.
template <class T>
T* Add(QWidget* parent, const char* name)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

} // namespace

TTargetHostDialog::TTargetHostDialog()
{
    setObjectName(QStringLiteral("SetTableDlg"));
    setWindowTitle(QStringLiteral("Target"));
    auto* form = new QFormLayout;
    auto* schemaLabel = new QLabel(QStringLiteral("Schema"), this);
    // Labels are named as well, since tests read the update key label through the package to check
    // that it is hidden or shown with its box.
    schemaLabel->setObjectName(QStringLiteral("lblDestSchema"));
    auto* schema = Add<QComboBox>(this, "cbbDestSchema");
    form->addRow(schemaLabel, schema);
    auto* table = Add<QComboBox>(this, "cbbDestTable");
    auto* newTable = Add<QPushButton>(this, "btnNewTable");
    newTable->setText(QStringLiteral("New"));
    newTable->setToolTip(QStringLiteral("Create New Table"));
    auto* refresh = Add<QPushButton>(this, "btnRefreshTables");
    refresh->setText(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh Tables"));
    auto* tableRow = new QHBoxLayout;
    // The stretch factor 1 gives the table box the room the two buttons leave.
    tableRow->addWidget(table, 1);
    tableRow->addWidget(newTable);
    tableRow->addWidget(refresh);
    form->addRow(QStringLiteral("Table"), tableRow);
    form->addRow(QStringLiteral("Load Type "), Add<QComboBox>(this, "cbbLoadType"));
    auto* keyLabel = new QLabel(QStringLiteral("Update Key"), this);
    keyLabel->setObjectName(QStringLiteral("lblUpdateKey"));
    form->addRow(keyLabel, Add<QComboBox>(this, "cbbUpdateKey"));
    auto* grid = Add<QTableView>(this, "grdFields");
    auto* buttons = new QHBoxLayout;
    auto* all = Add<QPushButton>(this, "btnSelectAll");
    all->setText(QStringLiteral("Select All"));
    auto* none = Add<QPushButton>(this, "btnSelectNone");
    none->setText(QStringLiteral("Select None"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    // Installed on the dialog; the nested form and button layouts and their widgets end up owned
    // by it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Columns Map"), this));
    // The grid takes the spare height of the dialog.
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(760, 520);
}

} // namespace tarnwick::test
