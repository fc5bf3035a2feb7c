#pragma once
// The rows of the field map grid: per source column whether it is written,
// its name, the table field it goes to, the date or number format, and the
// text read as NULL. User edits are reported by `edited`; filling is not.
#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace tarnwick {

class TFieldMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colInclude, colFileColumn, colTableField, colFormat, colNullIf, colCount };
    struct TRow {
        bool Include = true;
        QString FileColumn;
        QString TableField;
        QString Format;
        QString NullIf = QStringLiteral("NULL");
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<TRow>& Rows() const { return Rows_; }
    TRow& Row(int row) { return Rows_.at(static_cast<std::size_t>(row)); }
    void SetRows(std::vector<TRow> rows);
    // After the program changed rows through Row(): the grid shows them again.
    void RowsChanged();
    void SetAllIncluded(bool include);

signals:
    // The user changed a cell.
    void edited(int row, int column);

private:
    std::vector<TRow> Rows_;
};

} // namespace tarnwick
