/*
 * Forwards each item query to the source or destination options object the view refers to. Only
 * the source view keeps state of its own: a table of the selected column names, rebuilt on each
 * PrepareConvert.
 */
#include "convert/OptionsViews.h"

#include "dbwrite/DestOptions.h"
#include "jsonsource/SourceOptions.h"

namespace tarnwick {

void TSourceOptionsView::PrepareConvert()
{
    Options.PrepareConvert();
    // The table is cleared first so names from an earlier preparation do not stay, and the names
    // are taken only after the options have prepared.
    Table.Clear();
    Table.SetDestFieldNames(Options.SelectedColumnNames);
}
TDataReader* TSourceOptionsView::DataReader() { return Options.DataReader(); }
std::string TSourceOptionsView::GetDescription() const { return Options.GetDescription(); }
// Points into the view, so it stays valid while the view lives and is refilled by the next
// PrepareConvert.
const TTableStruct* TSourceOptionsView::TableStruct() const { return &Table; }
// Laid out as the selection reads them, so detection looks at the right column.
TSampleRows TSourceOptionsView::SampleRows() const { return Options.SelectedSampleRows(); }
// Selected columns are counted by their indexes, origin columns by their names.
int TSourceOptionsView::SelectedColumnCount() const { return static_cast<int>(Options.ColumnIndexes.size()); }
int TSourceOptionsView::OriginColumnCount() const { return static_cast<int>(Options.OriginColumnNames.size()); }
std::string TSourceOptionsView::GetSourceDesc() const { return Options.GetSourceDesc(); }
std::string TSourceOptionsView::GetSourceFile() const { return Options.GetSourceFile(); }
std::string TSourceOptionsView::GetSourceItemName() const { return Options.GetSourceItemName(); }

void TDestOptionsView::PrepareConvert() { Options.PrepareConvert(); }
TDataWriter* TDestOptionsView::DataWriter() { return Options.DataWriter(); }
std::string TDestOptionsView::GetDescription() const { return Options.GetDescription(); }
bool TDestOptionsView::NeedWriteData() const { return Options.NeedWriteData(); }
std::string TDestOptionsView::GetDestName() const { return Options.GetDestName(); }
// The set flags are read straight from the options fields.
bool TDestOptionsView::InSet() const { return Options.InSet; }
bool TDestOptionsView::IsFirstItem() const { return Options.IsFirstItem; }
bool TDestOptionsView::IsLastItem() const { return Options.IsLastItem; }
std::vector<int> TDestOptionsView::FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields)
{
    return Options.FollowSourceColumns(sourceNames, keepFields);
}

} // namespace tarnwick
