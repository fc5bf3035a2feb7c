/*
 * Writes a SQL script. BeforeWork builds one statement template and opens the file. Each SetValue
 * stores the field's SQL literal, and Write fills the template and starts a new record, so
 * BeforeWork must run first.
 */
#include "dbwrite/SqlWriter.h"

#include "dbschema/TableStruct.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace tarnwick {

TSqlWriter::TSqlWriter() : SqlCreator_(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct)
{
    SqlCreator_->SetTableStruct(tableStruct);
    FieldNames_ = tableStruct ? tableStruct->DestFieldNames : std::vector<std::string>();
}

void TSqlWriter::InitBySourceTableStruct(const TTableStruct* source)
{
    TFileWriter::InitBySourceTableStruct(source);
    SqlCreator_->InitBySourceTableStruct(source);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator_->ReadSourceSample(rows); }

void TSqlWriter::BeforeWork()
{
    if (FieldNames_.empty())
        throw Exception("FieldNames is not init.");
    // GetWriteSql runs PrepareSql, so the template's slots follow the current parameter names; the
    // ";" and line break become its last text piece.
    Template = SqlCreator_->MakeTemplate(SqlCreator_->GetWriteSql() + ";" + "\r\n");
    Record.Reset(GetFieldCount());
    OpenFile();
    if (LowerAscii(SqlCreator_->GetLoadType()) == "replace")
        WriteText(SqlCreator_->GetDeleteSql() + ";" + "\r\n");
}

void TSqlWriter::SetValue(int fieldIndex, const std::string& value)
{
    Record.Set(fieldIndex, SqlCreator_->SqlLiteral(fieldIndex, value));
}

void TSqlWriter::Write()
{
    // Values throws for an unset field before anything is written, and the record is then not
    // cleared.
    WriteText(Template.Fill(Record.Values()));
    Record.StartRecord();
}

} // namespace tarnwick
