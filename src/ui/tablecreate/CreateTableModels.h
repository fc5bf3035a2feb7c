#pragma once
// The two grids of the create-table dialog as models: the columns (name, type,
// default and three flags) and the indexes (name, columns, kind).
#include "ui/framework/RowTableModel.h"

#include <QString>

namespace tarnwick {

struct TCreateColumnRow {
    QString Name;
    QString Type;
    QString Default;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoInc = false;
    // The type proposed for the column, which "Auto Detect" restores.
    QString DetectedType;
};

class TCreateColumnsModel : public TRowTableModel<TCreateColumnRow> {
public:
    enum TColumn { colName, colType, colDefault, colNotNull, colPrimaryKey, colAutoInc };
    using TRow = TCreateColumnRow;

    explicit TCreateColumnsModel(QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Every row's type: the text given, or each row's detected type when empty.
    void SetAllTypes(const QString& type);
    void SetReadOnly(bool readOnly) { ReadOnly = readOnly; }

private:
    bool ReadOnly = false;
};

struct TCreateIndexRow {
    QString Name;
    QString Columns;
    QString Kind = QStringLiteral("NON_UNIQUE");
};

class TCreateIndexesModel : public TRowTableModel<TCreateIndexRow> {
public:
    enum TColumn { colName, colColumns, colKind };
    using TRow = TCreateIndexRow;

    explicit TCreateIndexesModel(QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void SetReadOnly(bool readOnly) { ReadOnly = readOnly; }

private:
    bool ReadOnly = false;
};

} // namespace tarnwick
