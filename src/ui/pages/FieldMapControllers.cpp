/*
 * Connects the field map view to a session's source columns and destination table fields.
 * SetItemOptions and InitUI hand the same options to the view. FillRows lists the source columns
 * against the table's fields, and SourceChanged or DestChanged refill and auto-map them.
 * DoSaveSessionOptions writes the included rows back as column indexes, names and destination
 * items. DoLoadSessionOptions rebuilds the rows from those lists, and the table variant's
 * validation requires a mapped update key for Update and Upsert loads.
 */
#include "ui/pages/FieldMapControllers.h"

#include "dbwrite/DestTableOptions.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "platform/TextUtil.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/pages/FieldMapView.h"

#include <QAbstractItemView>

#include <algorithm>

namespace tarnwick {

void TFieldMapController::SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest)
{
    // Options of any other type become null here, and every method below then treats the source or
    // destination as absent.
    Source = dynamic_cast<TSourceOptions*>(source);
    Dest = dynamic_cast<TTableDestOptions*>(dest);
    Options = Dest;
    // Before InitUI there is no view yet, so InitUI passes the same options again once it creates
    // one.
    if (View())
        MapView().SetItemOptions(Source, Dest);
}

TTableFieldMapView& TFieldMapController::MapView() const { return static_cast<TTableFieldMapView&>(*View()); }

void TFieldMapController::InitUI()
{
    SetView(std::make_unique<TTableFieldMapView>(Package<TFieldMapUIPackage>()));
    MapView().SetItemOptions(Source, Dest);
    MapView().SetMapUsed(true);
}

void TFieldMapController::FillRows()
{
    TTableFieldMapView& view = MapView();
    // The rows, fields and formats are filled while the view's events are muted.
    TMutedEventsScope muted(view);
    view.FillRows(Source ? Source->OriginColumnNames : std::vector<std::string>());
    QStringList fields;
    if (Dest)
        for (const std::string& field : Dest->TableStruct().AllFields)
            fields << QString::fromStdString(field);
    view.SetTableFields(fields);
    view.SetFormats(view.FormatChoices());
}

// The destination hears of a new source first and may already have chosen the
// table named after it: the new rows are mapped onto the chosen table. Going
// back and on again announces the same columns and table: the user's map stays.
void TFieldMapController::SourceChanged()
{
    const std::vector<std::string> none;
    const std::vector<std::string>& columns = Source ? Source->OriginColumnNames : none;
    const std::vector<std::string>& fields = Dest ? Dest->TableStruct().AllFields : none;
    const TTableFieldMapView& view = MapView();
    const auto& rows = view.Model().Rows();
    // The column check needs a non-empty model of the same size, because the three-iterator
    // std::equal does not compare lengths. The field check below uses the four-iterator form,
    // which does.
    const bool sameColumns = !rows.empty() && rows.size() == columns.size() &&
                             std::equal(columns.begin(), columns.end(), rows.begin(),
                                        [](const std::string& name, const TFieldMapModel::TRow& row) {
                                            return row.FileColumn.toStdString() == name;
                                        });
    const bool sameFields = std::equal(fields.begin(), fields.end(), view.TableFields().begin(),
                                       view.TableFields().end(), [](const std::string& field, const QString& shown) {
                                           return shown.toStdString() == field;
                                       });
    if (sameColumns && sameFields)
        return;
    DestChanged();
}

void TFieldMapController::DestChanged()
{
    FillRows();
    TMutedEventsScope muted(MapView());
    MapView().AutoMap(Source ? Source->OriginColumnNames : std::vector<std::string>());
}

void TFieldMapController::DoSaveSessionOptions()
{
    const bool used = MapView().MapUsed();
    if (Source)
        Source->MapColumns = used;
    if (!used || !Source || !Dest)
        return;
    // The three lists are rebuilt in step from the included rows only. For example, with rows 0
    // and 2 included, ColumnIndexes becomes "0","2", and destination item k belongs to the k-th
    // entry.
    Source->ColumnIndexes.clear();
    Source->SelectedColumnNames.clear();
    Dest->ClearDestItems();
    const auto& rows = MapView().Model().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Include)
            continue;
        Source->ColumnIndexes.push_back(std::to_string(i));
        // A row beyond the source's known columns falls back to the column name shown in the grid.
        Source->SelectedColumnNames.push_back(i < Source->OriginColumnNames.size() ? Source->OriginColumnNames[i]
                                                                                   : rows[i].FileColumn.toStdString());
        Dest->AddDestItem({rows[i].TableField.toStdString(), rows[i].Format.toStdString(),
                           rows[i].NullIf.toStdString(), false});
    }
}

void TFieldMapController::DoLoadSessionOptions()
{
    TTableFieldMapView& view = MapView();
    TMutedEventsScope muted(view);
    if (!Source)
        return;
    // Without the check box the map is always used, whatever the flag says.
    view.SetMapUsed(Source->MapColumns);
    // When the map is not used, the rows are left as they are and the session runs unmapped.
    if (!view.MapUsed())
        return;
    FillRows();
    // The selection is kept by names: indexes follow the source's present columns.
    if (!Source->SelectedColumnNames.empty()) {
        Source->ColumnIndexes.clear();
        for (const std::string& name : Source->SelectedColumnNames)
            Source->ColumnIndexes.push_back(std::to_string(Source->IndexOfColumn(name)));
    }
    const std::vector<std::string>& selected = Source->ColumnIndexes;
    const int destCount = Dest ? Dest->GetDestFieldCount() : 0;
    TFieldMapModel& model = view.Model();
    for (int j = 0; j < model.rowCount(); ++j) {
        TFieldMapModel::TRow& row = model.Row(j);
        const auto at = std::find(selected.begin(), selected.end(), std::to_string(j));
        // With a non-empty selection, an unlisted row is excluded and its field is cleared. An
        // empty selection includes every row and maps row j to field j.
        if (!selected.empty() && at == selected.end()) {
            row.Include = false;
            row.TableField.clear();
            continue;
        }
        row.Include = true;
        if (destCount > 0) {
            // The k-th listed column feeds the k-th field, whatever the list's order.
            const int k = selected.empty() ? j : static_cast<int>(at - selected.begin());
            if (k >= 0 && k < destCount) {
                row.TableField = QString::fromStdString(Dest->GetDestField(k));
                row.Format = QString::fromStdString(Dest->GetDateFormat(k));
                row.NullIf = QString::fromStdString(Dest->GetNullValue(k));
            }
        }
    }
    // The rows were edited directly, so the model is told afterwards to refresh the grid.
    model.RowsChanged();
    // A session without a field list is run by the names: show that map.
    if (destCount == 0)
        view.AutoMap(Source->OriginColumnNames);
    else
        view.FitColumns();
}

bool TTableFieldMapController::DoValidate()
{
    if (!Dest || !MapView().MapUsed())
        return true;
    const std::string key = TrimText(Dest->TableOptions().UpdateKey);
    const std::string loadType = Dest->TableOptions().LoadType;
    // Only an Update or Upsert load with a non-blank key needs the key mapped. The trimmed key
    // must equal an included row's field exactly.
    if (key.empty() || (loadType != "Update" && loadType != "Upsert"))
        return true;
    for (const auto& row : MapView().Model().Rows()) {
        if (row.Include && row.TableField.toStdString() == key)
            return true;
    }
    QAbstractItemView* grid = Package<TFieldMapUIPackage>().grdFields;
    Messages().Information(grid->window(), grid->window()->windowTitle(),
                           QString::fromStdString("Please check Update Key: " + key));
    // The message uses the grid's window as its parent and title, and focus returns to the grid so
    // the user can fix the map.
    grid->setFocus();
    return false;
}

} // namespace tarnwick
