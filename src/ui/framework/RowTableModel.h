#pragma once
// A grid's model over a list of rows of one struct, with fixed column
// headers and rows numbered from 1. Subclasses give the cells (data,
// setData, flags); inserting, removing and replacing rows are shared.
#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace tarnwick {

template <class Row>
class TRowTableModel : public QAbstractTableModel {
public:
    TRowTableModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), Headers(std::move(headers)) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(Headers.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return section >= 0 && section < Headers.size() ? QVariant(Headers[section]) : QVariant();
    }

    const std::vector<Row>& Rows() const { return Rows_; }
    Row& RowAt(int row) { return Rows_.at(static_cast<std::size_t>(row)); }
    const Row& RowAt(int row) const { return Rows_.at(static_cast<std::size_t>(row)); }
    bool HasRow(const QModelIndex& index) const { return index.isValid() && index.row() < rowCount(); }

    void SetRows(std::vector<Row> rows)
    {
        beginResetModel();
        Rows_ = std::move(rows);
        endResetModel();
    }
    void InsertRow(int at)
    {
        beginInsertRows({}, at, at);
        Rows_.insert(Rows_.begin() + at, Row());
        endInsertRows();
    }
    void RemoveRow(int at)
    {
        beginRemoveRows({}, at, at);
        Rows_.erase(Rows_.begin() + at);
        endRemoveRows();
    }
    // After the program changed rows through RowAt(): the grid shows them again.
    void RowsChanged()
    {
        if (!Rows_.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    QStringList Headers;
    std::vector<Row> Rows_;
};

} // namespace tarnwick
