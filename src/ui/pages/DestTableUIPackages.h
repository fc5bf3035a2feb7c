#pragma once
// The controls of the destination parts of the target step: the schema, and
// the table with its load type and update key.
#include "ui/framework/UIPackage.h"

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLabel;

namespace tarnwick {

class TDestSchemaUIPackage : public TPartUIPackage {
public:
    QLabel* lblDestSchema = nullptr;
    QComboBox* cbbDestSchema = nullptr;
    QAbstractItemView* grdTableList = nullptr;   // optional
    void BindControls(QWidget* dialog) override;
};

class TDestTableUIPackage : public TPartUIPackage {
public:
    QComboBox* cbbDestTable = nullptr;
    QAbstractButton* btnNewTable = nullptr;
    QAbstractButton* btnRefreshTables = nullptr;
    QComboBox* cbbLoadType = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
    QAbstractButton* btnShowTableData = nullptr;    // optional
    QAbstractButton* btnShowTableCount = nullptr;   // optional
    void BindControls(QWidget* dialog) override;
};

// Both, bound to one dialog: the destination set part of a session writing to a table.
class TTableDestUIPackage : public TPartUIPackage {
public:
    TDestSchemaUIPackage Schema;
    TDestTableUIPackage Table;
    void BindControls(QWidget* dialog) override;
};

} // namespace tarnwick
