/*
 * Binds each shared page-part package to its controls on a dialog by object name, keeping typed
 * pointers that controllers later read. A missing control, or one of the wrong class, makes
 * binding throw; the map-columns check box is the only exception and may be absent. The execute
 * package binds its embedded output package first. The N-item variant then chooses its
 * batch-output package by whether the dialog has a grid of tables, so the dialog's form decides
 * which class ends up in BatchOutput.
 */
#include "ui/framework/PartUIPackages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>

namespace tarnwick {

void TConvertRowsSelectUIPackage::BindControls(QWidget* dialog)
{
    cbbConvertRows = FindControl<QComboBox>(dialog, "cbbConvertRows");
    edtConvertRows = FindControl<QSpinBox>(dialog, "edtConvertRows");
    edtSkipRows = FindControl<QSpinBox>(dialog, "edtSkipRows");
    lblSkipRows = FindControl<QLabel>(dialog, "lblSkipRows");
}

void TConvertMiscUIPackage::BindControls(QWidget* dialog)
{
    edtErrorsToAllow = FindControl<QSpinBox>(dialog, "edtErrorsToAllow");
    edtLogFile = FindControl<QLineEdit>(dialog, "edtLogFile");
}

void TOutputUIPackage::BindControls(QWidget* dialog)
{
    pbConvert = FindControl<QProgressBar>(dialog, "pbConvert");
    lblMessage = FindControl<QLabel>(dialog, "lblMessage");
    lblNotify = FindControl<QLabel>(dialog, "lblNotify");
    lblPercent = FindControl<QLabel>(dialog, "lblPercent");
    memOutput = FindControl<QPlainTextEdit>(dialog, "memOutput");
}

void TConvertExecuteUIPackage::BindControls(QWidget* dialog)
{
    // The output controls are bound through the embedded package. An execute package therefore
    // fails to bind when any of the five output controls is missing.
    Output.BindControls(dialog);
    btnView = FindControl<QAbstractButton>(dialog, "btnView");
}

void TGridBatchOutputUIPackage::BindControls(QWidget* dialog)
{
    grdTables = FindControl<QAbstractItemView>(dialog, "grdTables");
}

void TProgressBatchOutputUIPackage::BindControls(QWidget* dialog)
{
    pbBatch = FindControl<QProgressBar>(dialog, "pbBatch");
    lblBatchMessage = FindControl<QLabel>(dialog, "lblBatchMessage");
    lblBatchNotify = FindControl<QLabel>(dialog, "lblBatchNotify");
    lblBatchPercent = FindControl<QLabel>(dialog, "lblBatchPercent");
}

void TNItemConvertExecuteUIPackage::BindControls(QWidget* dialog)
{
    TConvertExecuteUIPackage::BindControls(dialog);
    // Only the presence of the name decides here. The grid package then also requires the control
    // to be an item view.
    if (LookUpControl(dialog, "grdTables"))
        BatchOutput = std::make_unique<TGridBatchOutputUIPackage>();
    else
        BatchOutput = std::make_unique<TProgressBatchOutputUIPackage>();
    // This is bound after the choice is made. Controllers must reach BatchOutput through PackageAs
    // with the class chosen here.
    BatchOutput->BindControls(dialog);
}

void TGridPreviewUIPackage::BindControls(QWidget* dialog)
{
    grdPreview = FindControl<QAbstractItemView>(dialog, "grdPreview");
}

void TFieldMapUIPackage::BindControls(QWidget* dialog)
{
    // This control is optional: a dialog without it leaves the pointer null, so code using it must
    // test it first. The other three controls here stay required.
    cbMapColumns = FindOptionalControl<QCheckBox>(dialog, "cbMapColumns");
    grdFields = FindControl<QAbstractItemView>(dialog, "grdFields");
    btnSelectAll = FindControl<QAbstractButton>(dialog, "btnSelectAll");
    btnSelectNone = FindControl<QAbstractButton>(dialog, "btnSelectNone");
}

} // namespace tarnwick
