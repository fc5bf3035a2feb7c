#pragma once
// The page-part packages every conversion kind shares: row selection,
// miscellaneous options, run output, preview and field map. The packages of
// the source and destination pages live with those pages.
#include "ui/framework/UIPackage.h"

#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

namespace tarnwick {

class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TConvertMiscUIPackage : public TPartUIPackage {
public:
    QSpinBox* edtErrorsToAllow = nullptr;
    QLineEdit* edtLogFile = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TOutputUIPackage : public TPartUIPackage {
public:
    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TConvertExecuteUIPackage : public TPartUIPackage {
public:
    TOutputUIPackage Output;
    QAbstractButton* btnView = nullptr;
    void BindControls(QWidget* dialog) override;
};

// The progress of a set of items: a grid of items when the dialog has one,
// otherwise a second progress bar with its labels.
class TGridBatchOutputUIPackage : public TPartUIPackage {
public:
    QAbstractItemView* grdTables = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TProgressBatchOutputUIPackage : public TPartUIPackage {
public:
    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
    // The grid or the progress package, whichever the dialog has.
    std::unique_ptr<TPartUIPackage> BatchOutput;
    void BindControls(QWidget* dialog) override;
};

class TGridPreviewUIPackage : public TPartUIPackage {
public:
    QAbstractItemView* grdPreview = nullptr;
    void BindControls(QWidget* dialog) override;
};

class TFieldMapUIPackage : public TPartUIPackage {
public:
    QCheckBox* cbMapColumns = nullptr;   // optional
    QAbstractItemView* grdFields = nullptr;
    QAbstractButton* btnSelectAll = nullptr;
    QAbstractButton* btnSelectNone = nullptr;
    void BindControls(QWidget* dialog) override;
};

// The item map of a single item or of N items into one table has no controls.
class TNullItemMapUIPackage : public TPartUIPackage {};

} // namespace tarnwick
