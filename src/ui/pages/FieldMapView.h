#pragma once
// The field map part: a grid pairing each source column with a table field,
// a date/number format and a NULL text, with "Select All" and "Select None".
// The grid's editors are a check box, a drop-down of the table's fields and
// an editable drop-down of formats.
#include "ui/framework/DataConvertView.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QTableView;

namespace tarnwick {

class TDateFormatMatcher;
class TFieldMapModel;
class TFieldMapUIPackage;
class TSourceOptions;
class TTableDestOptions;

class TFieldMapView : public TDataConvertView {
    Q_OBJECT
public:
    explicit TFieldMapView(TFieldMapUIPackage& package);
    ~TFieldMapView() override;

    TFieldMapModel& Model() const { return *Model_; }
    // One row per source column: included, the name, no field, "NULL".
    void FillRows(const std::vector<std::string>& sourceColumns);
    void SetTableFields(const QStringList& fields);
    const QStringList& TableFields() const { return Fields; }
    // No formats hide the format column.
    void SetFormats(const QStringList& formats);
    // Whether the map is used: the check box's state, always without one.
    bool MapUsed() const;
    void SetMapUsed(bool used);

    // Each row's table field by name, else by position (see the source).
    void AutoMap(const std::vector<std::string>& sourceColumns);
    // The row's format for its table field (empty in the root).
    virtual QString ProposeFormat(int row, const QString& field);

    bool ValidateView() override;

private:
    void SelectAll(bool include);
    void ShowMap();
    void Edited(int row, int column);
    bool Fail(const QString& message, int row);

    TFieldMapUIPackage& Package;
    QTableView* Grid;
    TFieldMapModel* Model_;
    QStringList Fields;
    QStringList Formats;
};

// The field map of a table destination: formats from the table's date
// parser, proposed for date-time fields from the source's sample values.
class TTableFieldMapView : public TFieldMapView {
    Q_OBJECT
public:
    explicit TTableFieldMapView(TFieldMapUIPackage& package);
    ~TTableFieldMapView() override;

    // Both not owned; either may be none.
    void SetItemOptions(TSourceOptions* source, TTableDestOptions* dest);
    QString ProposeFormat(int row, const QString& field) override;
    // The format choices of the destination.
    QStringList FormatChoices() const;

private:
    TSourceOptions* Source = nullptr;
    TTableDestOptions* Dest = nullptr;
    std::unique_ptr<TDateFormatMatcher> Matcher;
};

} // namespace tarnwick
