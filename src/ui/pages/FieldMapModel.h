#pragma once
// The rows of the field map grid: per source column whether it is written,
// its name, the table field it goes to, the date or number format, and the
// text read as NULL. User edits are reported by `edited`; filling is not.
#include "ui/framework/RowTableModel.h"

#include <QString>

namespace tarnwick {

struct TFieldMapRow {
    bool Include = true;
    QString FileColumn;
    QString TableField;
    QString Format;
    QString NullIf = QStringLiteral("NULL");
};

class TFieldMapModel : public TRowTableModel<TFieldMapRow> {
    Q_OBJECT
public:
    enum TColumn { colInclude, colFileColumn, colTableField, colFormat, colNullIf };
    using TRow = TFieldMapRow;

    explicit TFieldMapModel(QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TRow& Row(int row) { return RowAt(row); }
    void SetAllIncluded(bool include);

signals:
    // The user changed a cell.
    void edited(int row, int column);
};

} // namespace tarnwick
