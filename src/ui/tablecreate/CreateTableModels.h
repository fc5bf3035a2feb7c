#pragma once
// The two grids of the create-table dialog as models: the columns (name, type,
// default and three flags) and the indexes (name, columns, kind).
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarnwick {

class TCreateColumnsModel : public QAbstractTableModel {
public:
    enum TColumn { colName, colType, colDefault, colNotNull, colPrimaryKey, colAutoInc, colCount };
    struct TRow {
        QString Name;
        QString Type;
        QString Default;
        bool NotNull = false;
        bool PrimaryKey = false;
        bool AutoInc = false;
        // The type proposed for the column, which "Auto Detect" restores.
        QString DetectedType;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<TRow>& Rows() const { return Rows_; }
    void SetRows(std::vector<TRow> rows);
    void InsertRow(int at);
    void RemoveRow(int at);
    // Every row's type: the text given, or each row's detected type when empty.
    void SetAllTypes(const QString& type);
    void SetReadOnly(bool readOnly) { ReadOnly = readOnly; }

private:
    std::vector<TRow> Rows_;
    bool ReadOnly = false;
};

class TCreateIndexesModel : public QAbstractTableModel {
public:
    enum TColumn { colName, colColumns, colKind, colCount };
    struct TRow {
        QString Name;
        QString Columns;
        QString Kind = QStringLiteral("NON_UNIQUE");
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<TRow>& Rows() const { return Rows_; }
    void SetRows(std::vector<TRow> rows);
    void InsertRow(int at);
    void RemoveRow(int at);
    void SetReadOnly(bool readOnly) { ReadOnly = readOnly; }

private:
    std::vector<TRow> Rows_;
    bool ReadOnly = false;
};

} // namespace tarnwick
