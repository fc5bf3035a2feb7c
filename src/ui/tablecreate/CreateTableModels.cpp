#include "ui/tablecreate/CreateTableModels.h"

namespace tarnwick {
namespace {

bool IsCheckColumn(int column)
{
    return column == TCreateColumnsModel::colNotNull || column == TCreateColumnsModel::colPrimaryKey ||
           column == TCreateColumnsModel::colAutoInc;
}

} // namespace

TCreateColumnsModel::TCreateColumnsModel(QObject* parent)
    : TRowTableModel({"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"}, parent)
{
}

QVariant TCreateColumnsModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index))
        return {};
    const TRow& row = RowAt(index.row());
    if (IsCheckColumn(index.column())) {
        if (role != Qt::CheckStateRole)
            return {};
        const bool on = index.column() == colNotNull ? row.NotNull
                        : index.column() == colPrimaryKey ? row.PrimaryKey : row.AutoInc;
        return on ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case colName: return row.Name;
    case colType: return row.Type;
    case colDefault: return row.Default;
    default: return {};
    }
}

bool TCreateColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!HasRow(index) || ReadOnly)
        return false;
    TRow& row = RowAt(index.row());
    if (IsCheckColumn(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        const bool on = value.toInt() == Qt::Checked;
        if (index.column() == colNotNull) {
            row.NotNull = on;
            // A nullable column can be neither key nor counter.
            if (!on)
                row.PrimaryKey = row.AutoInc = false;
        } else if (index.column() == colPrimaryKey) {
            row.PrimaryKey = on;
        } else {
            row.AutoInc = on;
        }
        emit dataChanged(this->index(index.row(), colNotNull), this->index(index.row(), colAutoInc));
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    switch (index.column()) {
    case colName: row.Name = text; break;
    case colType: row.Type = text; break;
    case colDefault: row.Default = text; break;
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCreateColumnsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ReadOnly)
        return flags;
    return flags | (IsCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

void TCreateColumnsModel::SetAllTypes(const QString& type)
{
    if (rowCount() == 0)
        return;
    for (int i = 0; i < rowCount(); ++i) {
        TRow& row = RowAt(i);
        if (!type.isEmpty())
            row.Type = type;
        else if (!row.DetectedType.isEmpty())
            row.Type = row.DetectedType;
    }
    emit dataChanged(index(0, colType), index(rowCount() - 1, colType));
}

TCreateIndexesModel::TCreateIndexesModel(QObject* parent)
    : TRowTableModel({"Index Name", "Columns", "Index Type"}, parent)
{
}

QVariant TCreateIndexesModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TRow& row = RowAt(index.row());
    switch (index.column()) {
    case colName: return row.Name;
    case colColumns: return row.Columns;
    case colKind: return row.Kind;
    default: return {};
    }
}

bool TCreateIndexesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!HasRow(index) || role != Qt::EditRole || ReadOnly)
        return false;
    TRow& row = RowAt(index.row());
    switch (index.column()) {
    case colName: row.Name = value.toString(); break;
    case colColumns: row.Columns = value.toString(); break;
    case colKind: row.Kind = value.toString(); break;
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCreateIndexesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return ReadOnly ? flags : flags | Qt::ItemIsEditable;
}

} // namespace tarnwick
