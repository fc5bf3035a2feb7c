#include "ui/pages/FieldMapModel.h"

namespace tarnwick {

int TFieldMapModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TFieldMapModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TFieldMapModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& row = Rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == colInclude)
        return role == Qt::CheckStateRole ? QVariant(row.Include ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case colFileColumn: return row.FileColumn;
    case colTableField: return row.TableField;
    case colFormat: return row.Format;
    case colNullIf: return row.NullIf;
    default: return {};
    }
}

bool TFieldMapModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    TRow& row = Rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == colInclude) {
        if (role != Qt::CheckStateRole)
            return false;
        row.Include = value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        const QString text = value.toString();
        switch (index.column()) {
        case colTableField: row.TableField = text; break;
        case colFormat: row.Format = text; break;
        case colNullIf: row.NullIf = text; break;
        default: return false;
        }
    }
    emit dataChanged(index, index);
    emit edited(index.row(), index.column());
    return true;
}

Qt::ItemFlags TFieldMapModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case colInclude: return flags | Qt::ItemIsUserCheckable;
    case colFileColumn: return flags;
    default: return flags | Qt::ItemIsEditable;
    }
}

QVariant TFieldMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[colCount] = {"Include", "File Column", "Table Field", "Date/Number Format",
                                                  "NULLIF"};
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < colCount ? QString::fromLatin1(headers[section]) : QVariant();
}

void TFieldMapModel::SetRows(std::vector<TRow> rows)
{
    beginResetModel();
    Rows_ = std::move(rows);
    endResetModel();
}

void TFieldMapModel::RowsChanged()
{
    if (!Rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1));
}

void TFieldMapModel::SetAllIncluded(bool include)
{
    for (TRow& row : Rows_)
        row.Include = include;
    RowsChanged();
}

} // namespace tarnwick
