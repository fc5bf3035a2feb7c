#include "ui/tablecreate/CreateTableModels.h"

namespace tarnwick {
namespace {

bool IsCheckColumn(int column)
{
    return column == TCreateColumnsModel::colNotNull || column == TCreateColumnsModel::colPrimaryKey ||
           column == TCreateColumnsModel::colAutoInc;
}

} // namespace

int TCreateColumnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TCreateColumnsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TCreateColumnsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& row = Rows_[static_cast<std::size_t>(index.row())];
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
    if (!index.isValid() || index.row() >= rowCount() || ReadOnly)
        return false;
    TRow& row = Rows_[static_cast<std::size_t>(index.row())];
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
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ReadOnly)
        return flags;
    return flags | (IsCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant TCreateColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[colCount] = {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key",
                                                  "Auto Increament"};
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < colCount ? QString::fromLatin1(headers[section]) : QVariant();
}

void TCreateColumnsModel::SetRows(std::vector<TRow> rows)
{
    beginResetModel();
    Rows_ = std::move(rows);
    endResetModel();
}

void TCreateColumnsModel::InsertRow(int at)
{
    beginInsertRows({}, at, at);
    Rows_.insert(Rows_.begin() + at, TRow());
    endInsertRows();
}

void TCreateColumnsModel::RemoveRow(int at)
{
    beginRemoveRows({}, at, at);
    Rows_.erase(Rows_.begin() + at);
    endRemoveRows();
}

void TCreateColumnsModel::SetAllTypes(const QString& type)
{
    if (Rows_.empty())
        return;
    for (TRow& row : Rows_) {
        if (!type.isEmpty())
            row.Type = type;
        else if (!row.DetectedType.isEmpty())
            row.Type = row.DetectedType;
    }
    emit dataChanged(index(0, colType), index(rowCount() - 1, colType));
}

int TCreateIndexesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TCreateIndexesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TCreateIndexesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TRow& row = Rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case colName: return row.Name;
    case colColumns: return row.Columns;
    case colKind: return row.Kind;
    default: return {};
    }
}

bool TCreateIndexesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole || ReadOnly)
        return false;
    TRow& row = Rows_[static_cast<std::size_t>(index.row())];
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

QVariant TCreateIndexesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[colCount] = {"Index Name", "Columns", "Index Type"};
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < colCount ? QString::fromLatin1(headers[section]) : QVariant();
}

void TCreateIndexesModel::SetRows(std::vector<TRow> rows)
{
    beginResetModel();
    Rows_ = std::move(rows);
    endResetModel();
}

void TCreateIndexesModel::InsertRow(int at)
{
    beginInsertRows({}, at, at);
    Rows_.insert(Rows_.begin() + at, TRow());
    endInsertRows();
}

void TCreateIndexesModel::RemoveRow(int at)
{
    beginRemoveRows({}, at, at);
    Rows_.erase(Rows_.begin() + at);
    endRemoveRows();
}

} // namespace tarnwick
