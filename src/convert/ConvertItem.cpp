/*
 * Holds one conversion item between configuration and the run. Configure copies the session's
 * settings and adapts the option objects. Prepare builds the reader and, when this item owns it,
 * the writer, and may wrap the reader in a row window. After the reader opens,
 * DoAfterDataReaderOpen may wrap it again in a column selector. StartWriter and FinishWriter
 * bracket the writer's work, with WriterInWork shared across the items of a set.
 */
#include "convert/ConvertItem.h"

#include "convert/OptionsViews.h"
#include "dbwrite/DestOptions.h"
#include "jsonsource/PartColumnDataReader.h"
#include "jsonsource/PartRowDataReader.h"
#include "jsonsource/SourceOptions.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick {
namespace {

void Trace(const std::string& text) { TLog::Global().Debug(text); }

// The item's view of an option object: the object itself when it is one
// already, else a view of the real option class, kept while it stays the same.
template <class View, class Real, class Base, class Interface>
Interface* ViewOf(Base* options, std::unique_ptr<Interface>& kept)
{
    // Objects that already implement the item interface are used as they are. Objects of another
    // class give null.
    if (auto* direct = dynamic_cast<Interface*>(options))
        return direct;
    auto* real = dynamic_cast<Real*>(options);
    if (!real)
        return nullptr;
    auto* view = dynamic_cast<View*>(kept.get());
    // The kept view is rebuilt only when it wraps a different option object, so repeated Configure
    // calls on one item reuse it.
    if (!view || &view->Target() != real)
        kept = std::make_unique<View>(*real);
    return kept.get();
}

} // namespace

TConvertItem::TConvertItem(std::unique_ptr<TBadRecordSink> badFileCreator) : BadFile(std::move(badFileCreator)) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Configure(const TItemConfig& config)
{
    TConvertItemBase::Configure(config);
    IsMultiItem = config.IsMultiItem;
    // When an option group is absent, the values from the previous item stay in place.
    if (config.RowsSelectOptions)
        RowsSelectOptions = {config.RowsSelectOptions->LoadRowsType, config.RowsSelectOptions->LoadRows,
                             config.RowsSelectOptions->SkipRows};
    if (config.MiscOptions)
        ErrorsToAllow = config.MiscOptions->ErrorsToAllow;
    SourceOptions = ViewOf<TSourceOptionsView, TSourceOptions>(config.SourceOptions, SourceView);
    DestOptions = ViewOf<TDestOptionsView, TDestOptions>(config.DestOptions, DestView);
}

// Unshared destinations always own both ends. In a set, the start belongs to whichever item finds
// the writer not yet in work, and the end belongs to the last item.
bool TConvertItem::OwnsWriterStart() const { return !DestOptions || !DestOptions->InSet() || !WriterInWork; }

bool TConvertItem::OwnsWriterEnd() const { return !DestOptions || !DestOptions->InSet() || DestOptions->IsLastItem(); }

void TConvertItem::Prepare()
{
    if (!SourceOptions || !DestOptions)
        throw Exception("TConvertItem.Prepare: no source or destination options.");
    Trace("SourceOptions.PrepareConvert");
    TLog::GetLogger("cmdline").Info("SourceOptions.PrepareConvert");
    // Wrappers from the previous run are dropped first, because DataReader may point into them.
    ColumnSelector.reset();
    RowWindow.reset();
    DataReader = nullptr;
    SourceOptions->PrepareConvert();
    Trace("SourceOptions.DataReader");
    DataReader = SourceOptions->DataReader();
    // A shared destination keeps the writer of the item that started it; it is
    // prepared again only when no item of the set has started it yet (the
    // first item may have failed before it got there).
    if (OwnsWriterStart()) {
        Trace("DestOptions.PrepareConvert");
        DestOptions->PrepareConvert();
        Trace("DestOptions.DataWriter");
        DataWriter = DestOptions->DataWriter();
    }
    // When a shared writer was not rebuilt, DataWriter still holds the one an earlier item
    // prepared.
    if (!DataReader || !DataWriter)
        throw Exception("TConvertItem.Prepare: the options gave no data reader or data writer.");
    Trace("ConfigDataReaderWithConvertRowsSelectOptions");
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (DataWriter->NeedInitBySourceTableStruct()) {
        Trace("FDataWriter.InitBySourceTableStruct");
        DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
    }
    // Sampling of source rows happens only for items of a multi-item session.
    if (IsMultiItem && DataWriter->NeedReadSourceSample()) {
        Trace("FDataWriter.ReadSourceSample");
        DataWriter->ReadSourceSample(SourceOptions->SampleRows());
    }
    Trace(SourceOptions->GetDescription());
    Trace(DestOptions->GetDescription());
    Trace(DataReader->GetInfoText());
    Trace(DataWriter->GetInfoText());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions()
{
    // Only the "part" type, in any letter case, opens a window.
    if (LowerAscii(RowsSelectOptions.LoadRowsType) != "part")
        return;
    const int skip = RowsSelectOptions.SkipRows;
    const int total = DataReader->GetTotalRows();
    // A total of zero or less is treated as unknown and not checked. For example, skipping 10 of
    // 10 rows fails.
    if (total > 0 && total <= skip)
        throw Exception("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(total) + ")");
    // A negative LoadRows is passed as 0. The window owns nothing of the inner reader, and
    // RowWindow keeps the window alive while DataReader points at it.
    RowWindow = std::make_unique<TPartRowDataReader>(DataReader, skip + 1, std::max(0, RowsSelectOptions.LoadRows));
    DataReader = RowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen()
{
    // The bad-record sink follows the reader as it is at this point, before any column re-layout.
    if (BadFile)
        BadFile->SetSource(*DataReader);
    // This may replace DataReader with a column selector, so both counts below are taken after it.
    FollowSourceColumns();
    const int readCount = DataReader->GetFieldCount();
    const int writeCount = DataWriter->GetFieldCount();
    if (writeCount < readCount) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                      "SourceOptions.OriginColumnCount: %d. ",
                      readCount, writeCount, SourceOptions->SelectedColumnCount(), SourceOptions->OriginColumnCount());
        throw Exception(text);
    }
}

void TConvertItem::FollowSourceColumns()
{
    std::vector<std::string> names;
    for (int i = 0; i < DataReader->GetFieldCount(); ++i)
        names.push_back(DataReader->GetFieldName(i));
    // keepFields is true when an earlier item of the set already started the writer, so its fields
    // must stay as they are.
    const std::vector<int> sourceOf = DestOptions->FollowSourceColumns(names, !OwnsWriterStart());
    if (sourceOf.empty())
        return;
    std::vector<std::string> indexes;
    for (const int source : sourceOf)
        indexes.push_back(std::to_string(source));
    // The selector takes source indexes as text, one for each writer field in order.
    ColumnSelector = std::make_unique<TPartColumnDataReader>(DataReader, indexes);
    DataReader = ColumnSelector.get();
}

void TConvertItem::StartWriter()
{
    DataWriter->BeforeWork();
    // The flag is set only after BeforeWork returns, so a failed start is never finished.
    WriterInWork = true;
}

void TConvertItem::FinishWriter()
{
    if (!WriterInWork)
        return;
    // Cleared first: a writer whose AfterWork failed is not finished twice.
    WriterInWork = false;
    DataWriter->AfterWork();
}

} // namespace tarnwick
