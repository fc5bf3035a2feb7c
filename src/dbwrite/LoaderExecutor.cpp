/*
 * Sends records to the table through a COPY in groups of kLoadSize rows. Each Write passes the
 * current record's values to the loader and keeps their value list; Load ends the COPY and, when
 * it fails, reports every kept list. The call order is Prepare, one Write per record, then Finish
 * for the last partial group.
 */
#include "dbwrite/LoaderExecutor.h"

#include "connection/CopyLoader.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

namespace tarnwick {

TLoaderExecutor::TLoaderExecutor() = default;
TLoaderExecutor::~TLoaderExecutor() = default;

void TLoaderExecutor::Prepare()
{
    BatchSize_ = kLoadSize;
    SqlCreator->PrepareSql();
    const TTableStruct& table = *SqlCreator->TableStruct();
    Loader = std::make_unique<TCopyLoader>(Conn(), table.Schema, table.TableName, *FieldNames);
    SentRows.clear();
    Current.Reset(FieldCount());
}

void TLoaderExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    const auto& values = Current.Values();
    std::string list = ValueList(values);
    // An empty SentRows means no COPY is running, so the first row of each group starts one.
    if (SentRows.empty())
        Loader->Begin();
    for (const auto& value : values) {
        if (value)
            Loader->AddValue(*value);
        else
            Loader->AddNull();
    }
    Loader->EndRow();
    SentRows.push_back(std::move(list));
    Current.StartRecord();
    if (static_cast<int>(SentRows.size()) >= BatchSize_)
        Load();
}

void TLoaderExecutor::Finish()
{
    if (!SentRows.empty())
        Load();
}

void TLoaderExecutor::Load()
{
    // The report is reset on each load, so a failure lists only its own group's rows.
    ErrorData_.clear();
    FailedRows_ = 0;
    try {
        Loader->Finish();
    } catch (const Exception& e) {
        for (const std::string& row : SentRows)
            ErrorData_ += "\r\n" + row;
        FailedRows_ = static_cast<int>(SentRows.size());
        // Cleared before the failure is raised, so the next Write starts a new COPY.
        SentRows.clear();
        RaiseWithSql(Loader->Statement(), e);
    }
    SentRows.clear();
}

} // namespace tarnwick
