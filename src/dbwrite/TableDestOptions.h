#pragma once
// The destination of a session that writes into a database table: schema,
// table, load type and update key, the destination fields, and whether the
// statements go to the database or into a SQL script file. Before each run it
// fills the table description from the catalogue and prepares the writer.
//
// Create it with NewTableDestOptions (or default-construct it and call
// SetFactory before loading): the factory gives the database type, the
// catalogue and the connection.
#include "dbschema/TableStruct.h"
#include "dbwrite/DestOptions.h"
#include "dbwrite/DestTableOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TSqlWriter;
class TUniDBWriter;

// The "DestFields" text: per field name*dbtype*dateformat*nulltext, joined by "|".
std::string BuildDestFieldsText(const std::vector<std::string>& fields, const TNameValueList& dbTypes,
                                const TNameValueList& dateFormats, const TNameValueList& nullValues);
// The entries of a "DestFields" text. Fails with "TTableDestOptions.LoadFromFile,
// Parse Fields Error." for an entry of fewer than three pieces.
std::vector<TDestItemInfo> ParseDestFieldsText(const std::string& text);

class TTableDestOptions : public TDestOptions {
public:
    TTableDestOptions();
    ~TTableDestOptions() override;

    // The session's database objects (not owned): makes the writer for the
    // database type on the factory's connection and takes the default schema.
    void SetFactory(TDBSchemaSource* factory);

    TDestSchemaOptions& SchemaOptions() { return *SchemaOptions_; }
    TDestTableOptions& TableOptions() { return *TableOptions_; }
    const TDestTableOptions& TableOptions() const { return *TableOptions_; }
    TDBTableStruct& TableStruct() { return *TableStruct_; }
    TUniDBWriter* DBWriter() const { return DBWriter_.get(); }
    TSqlWriter& SqlFileWriter() const { return *SqlFileWriter_; }

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // Clears the field lists first, so loading twice gives the file's fields once.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Refills the table description from the catalogue and the options.
    void AfterLoad() override;
    // AfterLoad in two halves, for a window that reads on a worker: the read of
    // the columns of the table the options name, touching nothing of these
    // options (none when they name no table), then the description made of
    // what it read. That is false, and nothing changes, when the options have
    // come to name another table meanwhile.
    std::function<TTableColumns(TDBDictionary&)> ColumnsRead() const;
    bool Describe(const TTableColumns& columns);
    // The description is of the table the options name (of none when they name none).
    bool Described() const;
    std::string GetDescription() const override;

    void CreateWriters() override;
    void PrepareDataWriter() override;
    bool NeedWriteData() const override;
    std::string GetDestDesc() const override;
    std::string GetDestName() const override;
    void AddAllFields() override;
    bool IsDateField(const std::string& name) const override { return TableStruct_->IsDateTimeField(name); }
    // Source columns go to the table columns of their names (ColumnAutoMap.h);
    // table columns that no source column names are left out of the
    // statements, so their defaults apply. Fails when some source columns
    // have a table column of their name and others have none.
    std::vector<int> FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields) override;

private:
    // The description of the table the options name, its columns filled by `fill`.
    void DescribeWith(const std::function<void()>& fill);
    void ApplyDestFields();
    void SetDestFieldNames(std::vector<std::string> names);

    TDBSchemaSource* Factory = nullptr;
    std::unique_ptr<TDestSchemaOptions> SchemaOptions_;
    std::unique_ptr<TDestTableOptions> TableOptions_;
    std::unique_ptr<TDBTableStruct> TableStruct_;
    std::unique_ptr<TUniDBWriter> DBWriter_;
    std::unique_ptr<TSqlWriter> SqlFileWriter_;
};

// The table destination options of a session, bound to its database objects.
std::unique_ptr<TTableDestOptions> NewTableDestOptions(TDBSchemaSource* factory);

// The destination side of a 1-to-1 or N-to-1 session: one destination shared
// by every item. Loading reads the table description from the database at once.
class T1ItemDestSetOptions : public TDestSetOptionsBase {
public:
    explicit T1ItemDestSetOptions(std::unique_ptr<TDestOptions> destOptions);

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void SelectItem(int index) override { (void)index; }
    std::string GetDestDesc(int index) const override;
    TDestOptionsBase* CurrentDestOptions() override { return DestOptions.get(); }
    TDestOptions& Options() { return *DestOptions; }

private:
    std::unique_ptr<TDestOptions> DestOptions;
};

} // namespace tarnwick
