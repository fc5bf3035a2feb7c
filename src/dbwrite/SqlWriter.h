#pragma once
// A SQL script file instead of the database: one statement of the load type per
// record, with the record's SQL literals in the statement's slots, each ended by
// ";" and "\r\n"; for Replace a delete statement first.
#include "dbwrite/FileWriter.h"
#include "dbwrite/SqlTemplate.h"

#include <memory>

namespace tarnwick {

class TSqlCreator;

class TSqlWriter : public TFlatFileWriter {
public:
    TSqlWriter();
    ~TSqlWriter() override;

    // The description is not owned; its destination fields are the field names.
    void SetTableStruct(TTableStruct* tableStruct);
    TSqlCreator& SqlCreator() const { return *SqlCreator_; }

    void InitBySourceTableStruct(const TTableStruct* source) override;
    bool NeedReadSourceSample() const override { return true; }
    void ReadSourceSample(const TSampleRows& rows) override;
    // Builds the statement (a refused update key stops the run before the file
    // is touched), opens the file, writes the delete statement for Replace.
    void BeforeWork() override;
    void StartRecord() override { Record.StartRecord(); }
    void SetValue(int fieldIndex, const std::string& value) override;
    void Write() override;

private:
    std::unique_ptr<TSqlCreator> SqlCreator_;
    TSqlTemplate Template;
    TRecordValues Record;
};

} // namespace tarnwick
