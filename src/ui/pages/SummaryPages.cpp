/*
 * Implements three summary-step pages over session option objects: the row range to convert, the
 * error allowance and log file, and a preview grid of source sample rows. Each controller creates
 * its view in InitUI and registers change handlers that report to that view. It saves control
 * values into its options in DoSaveSessionOptions and restores them in DoLoadSessionOptions while
 * the view is muted. The preview rebuilds its rows when the source changes; when the field map
 * changes, it relabels columns with destination field names and collapses columns the source does
 * not read. Both of those steps assume the layout FillRows leaves, with row numbers in column 0.
 */
#include "ui/pages/SummaryPages.h"

#include "dbwrite/DestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "log/Log.h"
#include "session/ConvertMiscOptions.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/PageUtil.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <climits>

namespace tarnwick {
namespace {

// Where origin column `origin` stands among the columns the source reads
// (all in their order when none are chosen); -1 when it is not read.
int ReadPositionOf(const TSourceOptions& source, int origin)
{
    const auto& indexes = source.ColumnIndexes;
    if (indexes.empty())
        return origin;
    // Entries are origin indexes as text in read order: with {"2","0"}, origin 0 stands at 1,
    // origin 2 at 0, and origin 1 is not read.
    const auto found = std::find(indexes.begin(), indexes.end(), std::to_string(origin));
    return found == indexes.end() ? -1 : static_cast<int>(found - indexes.begin());
}

} // namespace

// ---- rows selection

void TConvertRowsSelectController::InitUI()
{
    auto view = std::make_unique<TDataConvertView>();
    // The reference is taken before the unique_ptr moves into SetView; the handlers capture it.
    TDataConvertView& events = *view;
    SetView(std::move(view));
    auto& ui = Package<TConvertRowsSelectUIPackage>();
    ui.cbbConvertRows->clear();
    ui.cbbConvertRows->addItems({QStringLiteral("All"), QStringLiteral("Part")});
    ui.cbbConvertRows->setCurrentIndex(0);
    // Counts range from zero to INT_MAX, so no negative count can be entered.
    for (QSpinBox* edit : {ui.edtConvertRows, ui.edtSkipRows})
        edit->setRange(0, INT_MAX);
    ShowPartControls();
    // currentIndexChanged also fires on programmatic changes, so the load mutes the view and calls
    // ShowPartControls itself.
    events.AddMutedEvent(ui.cbbConvertRows, "OnChange", &QComboBox::currentIndexChanged, [this, &events] {
        ShowPartControls();
        events.NotifyChanged(Package<TConvertRowsSelectUIPackage>().cbbConvertRows);
    });
    events.AddMutedEvent(ui.edtConvertRows, "OnChange", &QSpinBox::valueChanged,
                         [&events, &ui] { events.NotifyChanged(ui.edtConvertRows); });
    events.AddMutedEvent(ui.edtSkipRows, "OnChange", &QSpinBox::valueChanged,
                         [&events, &ui] { events.NotifyChanged(ui.edtSkipRows); });
}

void TConvertRowsSelectController::ShowPartControls()
{
    auto& ui = Package<TConvertRowsSelectUIPackage>();
    // Index 0 is "All"; any later entry shows the count and skip controls.
    const bool part = ui.cbbConvertRows->currentIndex() > 0;
    ui.edtConvertRows->setVisible(part);
    ui.lblSkipRows->setVisible(part);
    ui.edtSkipRows->setVisible(part);
}

void TConvertRowsSelectController::DoSaveSessionOptions()
{
    auto& ui = Package<TConvertRowsSelectUIPackage>();
    auto& options = dynamic_cast<TConvertRowsSelectOptions&>(*Options);
    options.LoadRowsType = ui.cbbConvertRows->currentText().toStdString();
    // "All" stores a count of 0, while the skip count is stored whatever the type, even when its
    // control is hidden.
    options.LoadRows = options.LoadRowsType != "All" ? ui.edtConvertRows->value() : 0;
    options.SkipRows = ui.edtSkipRows->value();
}

void TConvertRowsSelectController::DoLoadSessionOptions()
{
    auto& ui = Package<TConvertRowsSelectUIPackage>();
    const auto& options = dynamic_cast<const TConvertRowsSelectOptions&>(*Options);
    const TNestedMute muted(*View());
    // The run takes the type in any case; so does the page, or "part" would be saved back as "All".
    const int index = ui.cbbConvertRows->findText(QString::fromStdString(options.LoadRowsType), Qt::MatchFixedString);
    // An unlisted type leaves the combo's current choice in place.
    if (index >= 0)
        ui.cbbConvertRows->setCurrentIndex(index);
    ShowPartControls();
    ui.edtConvertRows->setValue(options.LoadRows);
    ui.edtSkipRows->setValue(options.SkipRows);
}

// ---- miscellaneous

QString TConvertMiscController::DefaultLogFile()
{
    // The application data folder, joined as is with an eight-digit year-month-day stamp and
    // ".log"; InitUI catches anything this throws.
    return QString::fromStdString(GetAppDataFolder("Tarnwick")) + QDate::currentDate().toString("yyyyMMdd") + ".log";
}

void TConvertMiscController::InitUI()
{
    auto view = std::make_unique<TDataConvertView>();
    TDataConvertView& events = *view;
    SetView(std::move(view));
    auto& ui = Package<TConvertMiscUIPackage>();
    ui.edtErrorsToAllow->setRange(0, INT_MAX);
    // 50 errors are allowed until a session's value is loaded.
    ui.edtErrorsToAllow->setValue(50);
    ui.edtLogFile->setReadOnly(true);
    // Connected straight to the edit rather than through AddMutedEvent, and before the default
    // name is set, so the default name is checked too.
    QObject::connect(ui.edtLogFile, &QLineEdit::textChanged, View(), [this] { LogFileChanged(); });
    try {
        ui.edtLogFile->setText(DefaultLogFile());
    } catch (const std::exception& error) {
        TLog::Global().Error(error.what());
    }
    events.AddMutedEvent(ui.edtErrorsToAllow, "OnChange", &QSpinBox::valueChanged,
                         [&events, &ui] { events.NotifyChanged(ui.edtErrorsToAllow); });
    events.AddMutedEvent(ui.edtLogFile, "OnChange", &QLineEdit::textChanged,
                         [&events, &ui] { events.NotifyChanged(ui.edtLogFile); });
}

void TConvertMiscController::LogFileChanged()
{
    QLineEdit* edit = Package<TConvertMiscUIPackage>().edtLogFile;
    const QString name = edit->text();
    // Clearing the edit after a failure re-enters here with empty text and stops, so the warning
    // shows once.
    if (name.isEmpty())
        return;
    // Opened to append, as the run writes its log: an existing file (the
    // session's earlier log when a session opens, or whatever file was
    // picked, the source file itself included) keeps what it holds.
    QFile file(name);
    // Append mode creates a missing file, and the QFile closes when it leaves scope.
    if (file.open(QIODevice::Append | QIODevice::Text))
        return;
    Messages().Warning(edit->window(), QStringLiteral("Tarnwick"),
                       "Can not create log file \"" + name + "\": " + file.errorString() +
                           ", please select another file.");
    // The emptied field is what DoSaveSessionOptions then stores as the log file.
    edit->clear();
}

void TConvertMiscController::DoSaveSessionOptions()
{
    auto& ui = Package<TConvertMiscUIPackage>();
    auto& options = dynamic_cast<TConvertMiscOptions&>(*Options);
    options.ErrorsToAllow = ui.edtErrorsToAllow->value();
    options.LogFile = ui.edtLogFile->text().toStdString();
}

void TConvertMiscController::DoLoadSessionOptions()
{
    auto& ui = Package<TConvertMiscUIPackage>();
    const auto& options = dynamic_cast<const TConvertMiscOptions&>(*Options);
    const TNestedMute muted(*View());
    // A negative saved allowance shows as 0, the spin box's minimum.
    ui.edtErrorsToAllow->setValue(std::max(0, options.ErrorsToAllow));
    ui.edtLogFile->setText(QString::fromStdString(options.LogFile));
}

// ---- preview

void TGridPreviewController::SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest)
{
    Source = dynamic_cast<TSourceOptions*>(source);
    Dest = dynamic_cast<TDestOptions*>(dest);
}

QTableWidget* TGridPreviewController::Grid() const
{
    // Null when the preview control is not a QTableWidget, and every fill method then returns
    // early.
    return qobject_cast<QTableWidget*>(Package<TGridPreviewUIPackage>().grdPreview);
}

void TGridPreviewController::DoLoadSessionOptions()
{
    // FillRows resets the headers to source names, so field names and hidden columns are applied
    // after it.
    FillRows();
    FillHeaders();
    HideColumns();
}

// A new source only rebuilds rows, so the headers show source names until the field map changes
// again.
void TGridPreviewController::SourceChanged() { FillRows(); }

void TGridPreviewController::FieldMapChanged()
{
    FillHeaders();
    HideColumns();
}

void TGridPreviewController::Widen(int column, const QString& text)
{
    QTableWidget* grid = Grid();
    const int width = grid->columnWidth(column);
    // Width grows toward point size times character count, capped at 200: at 9 points a
    // 10-character text wants 90, and a 30-character one wants 270, which is held to 200. A column
    // 201 or wider is pulled back to 200.
    const int wanted = grid->font().pointSize() * static_cast<int>(text.size());
    if (width >= 201)
        grid->setColumnWidth(column, 200);
    else if (width < wanted)
        grid->setColumnWidth(column, std::min(wanted, 200));
}

void TGridPreviewController::FillRows()
{
    QTableWidget* grid = Grid();
    if (!grid)
        return;
    grid->clear();
    grid->setColumnCount(2);
    grid->setRowCount(0);
    // Column 1 survives the shrink to two columns, so its width, which HideColumns may have set to
    // 0, is reset to 64.
    grid->setColumnWidth(1, 64);
    grid->verticalHeader()->setVisible(false);
    if (!Source || Source->OriginColumnNames.empty())
        return;
    const int columns = static_cast<int>(Source->OriginColumnNames.size());
    grid->setColumnCount(columns + 1);
    // Column 0 holds row numbers, and source column i is grid column i + 1.
    grid->setColumnWidth(0, 30);
    QStringList headers{QString()};
    for (const std::string& name : Source->OriginColumnNames)
        headers << QString::fromStdString(name);
    grid->setHorizontalHeaderLabels(headers);
    for (int column = 1; column <= columns; ++column)
        Widen(column, headers[column]);
    // At most 10 sample rows are shown.
    const int rows = std::min<int>(10, static_cast<int>(Source->SampleRows.size()));
    grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        const auto& values = Source->SampleRows[static_cast<std::size_t>(row)];
        // Short rows leave their trailing cells empty, and longer rows are cut to the column
        // count.
        for (int column = 0; column < columns && column < static_cast<int>(values.size()); ++column) {
            const QString value = CellText(values[static_cast<std::size_t>(column)]);
            grid->setItem(row, column + 1, new QTableWidgetItem(value));
            Widen(column + 1, value);
        }
    }
}

void TGridPreviewController::FillHeaders()
{
    QTableWidget* grid = Grid();
    if (!grid || !Source || !Dest)
        return;
    const int fields = Dest->GetDestFieldCount();
    const int origins = static_cast<int>(Source->OriginColumnNames.size());
    if (fields == 0 || origins == 0)
        return;   // no field list: the columns keep the source's names
    // The bound stops at the columns FillRows made. With indexes {"0","2"} and fields [a, b],
    // origin 0 is labelled a, origin 1 is blank and origin 2 is b.
    for (int origin = 0; origin < origins && origin + 1 < grid->columnCount(); ++origin) {
        const int position = ReadPositionOf(*Source, origin);
        const QString header =
            position >= 0 && position < fields ? QString::fromStdString(Dest->GetDestField(position)) : QString();
        grid->setHorizontalHeaderItem(origin + 1, new QTableWidgetItem(header));
        if (!header.isEmpty())
            Widen(origin + 1, header);
    }
}

void TGridPreviewController::HideColumns()
{
    QTableWidget* grid = Grid();
    // With no chosen columns every column is read, so none is hidden.
    if (!grid || !Source || Source->ColumnIndexes.empty())
        return;
    const auto& indexes = Source->ColumnIndexes;
    // Unread columns are collapsed to zero width rather than removed, which keeps grid column
    // numbers aligned with origins.
    for (int origin = 0; origin + 1 < grid->columnCount(); ++origin)
        if (std::find(indexes.begin(), indexes.end(), std::to_string(origin)) == indexes.end())
            grid->setColumnWidth(origin + 1, 0);
}

} // namespace tarnwick
