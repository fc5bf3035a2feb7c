/*
 * Ties each package's pointers to the widgets of one dialog, looked up by object name. The members
 * marked optional use FindOptionalControl, and code that uses them checks them for null, as the
 * schema view does with grdTableList.
 */
#include "ui/pages/DestTableUIPackages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

namespace tarnwick {

void TDestSchemaUIPackage::BindControls(QWidget* dialog)
{
    lblDestSchema = FindControl<QLabel>(dialog, "lblDestSchema");
    cbbDestSchema = FindControl<QComboBox>(dialog, "cbbDestSchema");
    grdTableList = FindOptionalControl<QAbstractItemView>(dialog, "grdTableList");
}

void TDestTableUIPackage::BindControls(QWidget* dialog)
{
    cbbDestTable = FindControl<QComboBox>(dialog, "cbbDestTable");
    btnNewTable = FindControl<QAbstractButton>(dialog, "btnNewTable");
    btnRefreshTables = FindControl<QAbstractButton>(dialog, "btnRefreshTables");
    cbbLoadType = FindControl<QComboBox>(dialog, "cbbLoadType");
    lblUpdateKey = FindControl<QLabel>(dialog, "lblUpdateKey");
    cbbUpdateKey = FindControl<QComboBox>(dialog, "cbbUpdateKey");
    btnShowTableData = FindOptionalControl<QAbstractButton>(dialog, "btnShowTableData");
    btnShowTableCount = FindOptionalControl<QAbstractButton>(dialog, "btnShowTableCount");
}

// Both parts are bound to the same dialog, so a single call fills every destination control.
void TTableDestUIPackage::BindControls(QWidget* dialog)
{
    Schema.BindControls(dialog);
    Table.BindControls(dialog);
}

} // namespace tarnwick
