/*
 * Drives the field map grid. FillRows puts one row per source column into the model, and AutoMap
 * later pairs each row with a table field, by name or by position. ProposeFormat, overridden by
 * the table view, fills the format of each mapped row. The field and format lists feed the grid's
 * drop-down editors through lambdas that are read whenever an editor opens, so SetTableFields and
 * SetFormats take effect without new delegates. ValidateView requires at least one included row,
 * and every included row must name a distinct field.
 */
#include "ui/pages/FieldMapView.h"

#include "dbwrite/ColumnAutoMap.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "platform/TextUtil.h"
#include "ui/framework/ComboBoxDelegate.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/FieldMapModel.h"
#include "valueparse/DateFormatMatcher.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>

namespace tarnwick {

// Grid is null when the package's grid is not a QTableView; the header, column hiding and resizing
// steps are then skipped.
TFieldMapView::TFieldMapView(TFieldMapUIPackage& package)
    : Package(package), Grid(qobject_cast<QTableView*>(package.grdFields)), Model_(new TFieldMapModel(this))
{
    QAbstractItemView* grid = Package.grdFields;
    grid->setModel(Model_);
    SetUpEditableGrid(grid);
    // The field drop-down lists an empty entry first, so a row can be left without a field. Fields
    // is read each time the editor opens.
    grid->setItemDelegateForColumn(TFieldMapModel::colTableField,
                                   new TComboBoxDelegate([this] { return QStringList{QString()} + Fields; }, false, grid));
    grid->setItemDelegateForColumn(TFieldMapModel::colFormat,
                                   new TComboBoxDelegate([this] { return Formats; }, true, grid));
    if (Grid)
        Grid->horizontalHeader()->setStretchLastSection(true);
    // Starts with no formats, which hides the format column until SetFormats gets a non-empty
    // list.
    SetFormats({});

    AddMutedEvent(Package.btnSelectAll, "OnClick", &QAbstractButton::clicked, [this] { SelectAll(true); });
    AddMutedEvent(Package.btnSelectNone, "OnClick", &QAbstractButton::clicked, [this] { SelectAll(false); });
    AddMutedEvent(Model_, "OnEdit", &TFieldMapModel::edited, [this](int row, int column) { Edited(row, column); });
    // Without the check box the map is always used (see MapUsed), so the toggle is wired only when
    // the box exists.
    if (Package.cbMapColumns)
        AddMutedEvent(Package.cbMapColumns, "OnClick", &QCheckBox::toggled, [this] {
            ShowMap();
            NotifyChanged(Package.cbMapColumns);
        });
}

TFieldMapView::~TFieldMapView() = default;

void TFieldMapView::FillRows(const std::vector<std::string>& sourceColumns)
{
    std::vector<TFieldMapModel::TRow> rows(sourceColumns.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].FileColumn = QString::fromStdString(sourceColumns[i]);
    Model_->SetRows(std::move(rows));
}

void TFieldMapView::SetTableFields(const QStringList& fields) { Fields = fields; }

void TFieldMapView::SetFormats(const QStringList& formats)
{
    Formats = formats;
    if (Grid)
        Grid->setColumnHidden(TFieldMapModel::colFormat, Formats.isEmpty());
}

bool TFieldMapView::MapUsed() const { return !Package.cbMapColumns || Package.cbMapColumns->isChecked(); }

void TFieldMapView::SetMapUsed(bool used)
{
    if (Package.cbMapColumns)
        Package.cbMapColumns->setChecked(used);
    ShowMap();
}

void TFieldMapView::ShowMap()
{
    const bool used = MapUsed();
    for (QWidget* control : {static_cast<QWidget*>(Package.grdFields), static_cast<QWidget*>(Package.btnSelectAll),
                             static_cast<QWidget*>(Package.btnSelectNone)})
        control->setVisible(used);
}

void TFieldMapView::AutoMap(const std::vector<std::string>& sourceColumns)
{
    const int rows = Model_->rowCount();
    // There is nothing to map without fields or rows. It also stops when fewer column names are
    // given than there are rows, since each row reads sourceColumns by its own index.
    if (Fields.isEmpty() || rows == 0 || static_cast<int>(sourceColumns.size()) < rows)
        return;
    std::vector<std::string> names;
    std::vector<std::string> fields;
    for (int row = 0; row < rows; ++row)
        names.push_back(TrimText(sourceColumns[static_cast<std::size_t>(row)]));
    for (const QString& field : Fields)
        fields.push_back(field.toStdString());
    TColumnMatch match = MatchColumnsByName(names, fields);
    // By position only when the table has a field for every row.
    const bool byPosition = static_cast<int>(fields.size()) == rows;
    // When the columns match neither by name nor by position, every row is left without a field.
    if (!match.ByName && !byPosition)
        match.TableColumn.assign(names.size(), -1);
    // Name matches stay. Each unmatched row then takes the field at its own position, unless a
    // name match already took that field. E.g. rows a,b,c and fields c,x,y: row 2 matches field 0
    // by name, so row 0 cannot take field 0 and stays empty, and row 1 takes field 1 (x).
    if (match.ByName && byPosition) {
        std::vector<bool> taken(fields.size(), false);
        for (const int column : match.TableColumn)
            if (column >= 0)
                taken[static_cast<std::size_t>(column)] = true;
        for (int row = 0; row < rows; ++row) {
            int& column = match.TableColumn[static_cast<std::size_t>(row)];
            if (column < 0 && !taken[static_cast<std::size_t>(row)]) {
                column = row;
                taken[static_cast<std::size_t>(row)] = true;
            }
        }
    }
    for (int row = 0; row < rows; ++row) {
        TFieldMapModel::TRow& line = Model_->Row(row);
        // The trimmed names replace the rows' column names, so the grid shows the names that were
        // matched.
        line.FileColumn = QString::fromStdString(names[static_cast<std::size_t>(row)]);
        const int column = match.TableColumn[static_cast<std::size_t>(row)];
        line.TableField = column >= 0 ? Fields[column] : QString();
        // A row without a field gets no format.
        line.Format = line.TableField.isEmpty() ? QString() : ProposeFormat(row, line.TableField);
    }
    Model_->RowsChanged();
    if (Grid)
        Grid->resizeColumnsToContents();
}

QString TFieldMapView::ProposeFormat(int, const QString&) { return {}; }

void TFieldMapView::SelectAll(bool include)
{
    Model_->SetAllIncluded(include);
    NotifyChanged(include ? Package.btnSelectAll : Package.btnSelectNone);
}

void TFieldMapView::Edited(int row, int column)
{
    // A new field for the row gets a freshly proposed format; edits to other columns keep the
    // row's format.
    if (column == TFieldMapModel::colTableField) {
        TFieldMapModel::TRow& line = Model_->Row(row);
        line.Format = line.TableField.isEmpty() ? QString() : ProposeFormat(row, line.TableField);
        Model_->RowsChanged();
    }
    NotifyChanged(Package.grdFields);
}

bool TFieldMapView::Fail(const QString& message, int row)
{
    // The message box uses the grid's window and its title. A row index then moves the cursor to
    // that row's field cell for correction.
    QWidget* window = Package.grdFields->window();
    Messages().Information(window, window->windowTitle(), message);
    if (row >= 0) {
        Package.grdFields->setCurrentIndex(Model_->index(row, TFieldMapModel::colTableField));
        if (Grid)
            Grid->selectRow(row);
    }
    Package.grdFields->setFocus();
    return false;
}

bool TFieldMapView::ValidateView()
{
    if (!MapUsed())
        return true;
    const auto& rows = Model_->Rows();
    bool any = false;
    for (const auto& row : rows)
        any = any || row.Include;
    if (!any)
        return Fail(QStringLiteral("please select table fields."), -1);
    // Each included row must name a field; the message numbers rows from 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Include && rows[i].TableField.trimmed().isEmpty())
            return Fail("please config field #" + QString::number(i + 1), static_cast<int>(i));
    }
    // Only included rows are compared, and the later row of the first duplicate is reported: if
    // rows 1 and 3 both name "id", it fails at field #3, citing field #1. The comparison is on
    // exact text.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Include)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (rows[j].Include && rows[j].TableField == rows[i].TableField)
                return Fail("field #" + QString::number(i + 1) + " should not same as field #" + QString::number(j + 1) +
                                " please change it.",
                            static_cast<int>(i));
        }
    }
    return true;
}

// ---- table destination

TTableFieldMapView::TTableFieldMapView(TFieldMapUIPackage& package) : TFieldMapView(package) {}

TTableFieldMapView::~TTableFieldMapView() = default;

void TTableFieldMapView::SetItemOptions(TSourceOptions* source, TTableDestOptions* dest)
{
    Source = source;
    Dest = dest;
    // The old matcher goes first, so a call without a destination leaves no matcher, and
    // ProposeFormat and FormatChoices then return nothing.
    Matcher.reset();
    if (Dest) {
        TTableStruct* described = &Dest->TableStruct();
        // The matcher holds the address of Dest's table struct, so that struct must outlive it.
        // The next SetItemOptions replaces the matcher.
        Matcher = std::make_unique<TTableDateFormatMatcher>(
            &described->DateParser(), [described](const std::string& name) { return described->IsDateTimeField(name); });
    }
}

QStringList TTableFieldMapView::FormatChoices() const
{
    QStringList formats;
    if (Matcher)
        for (const std::string& format : GetFormatChoices(*Matcher))
            formats << QString::fromStdString(format);
    return formats;
}

QString TTableFieldMapView::ProposeFormat(int row, const QString& field)
{
    // A negative row is refused before it is cast to size_t.
    if (!Matcher || !Source || row < 0)
        return {};
    try {
        return QString::fromStdString(
            MatchFieldFormat(*Matcher, field.toStdString(), static_cast<std::size_t>(row), Source->SampleRows));
    } catch (const std::exception&) {
        // A sample without this column proposes nothing.
        return {};
    }
}

} // namespace tarnwick
