/*
 * Backs the field map grid with a list of rows shown in five columns: the include check box, the
 * source column name, the table field, the format and the NULL text. Each cell is read and written
 * through RowAt, using the index's row. Only setData raises `edited`, so rows replaced by SetRows
 * or SetAllIncluded are never reported as user edits.
 */
#include "ui/pages/FieldMapModel.h"

namespace tarnwick {

TFieldMapModel::TFieldMapModel(QObject* parent)
    : TRowTableModel({"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"}, parent)
{
}

QVariant TFieldMapModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index))
        return {};
    const TRow& row = RowAt(index.row());
    // The include column answers only the check state role, so it shows no text.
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
    if (!HasRow(index))
        return false;
    TRow& row = RowAt(index.row());
    // Check boxes change only through CheckStateRole and text cells only through EditRole. The
    // file column has no setter, so it returns false.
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
    // The file column stays read-only, matching setData, which has no case for it.
    case colFileColumn: return flags;
    default: return flags | Qt::ItemIsEditable;
    }
}

void TFieldMapModel::SetAllIncluded(bool include)
{
    for (int i = 0; i < rowCount(); ++i)
        RowAt(i).Include = include;
    // A single RowsChanged covers the whole list; `edited` is not raised.
    RowsChanged();
}

} // namespace tarnwick
