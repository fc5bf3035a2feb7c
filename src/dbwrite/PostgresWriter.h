#pragma once
// The PostgreSQL writer. By the chosen write method (see WriteMethodSetting.h):
// "auto" and "copy" send Append and Replace through COPY and merge Update and
// Upsert by sets ("merge"); "values_array" sends multi-row VALUES groups for
// Append and Replace, one statement per record for Update and Upsert and for
// tables with a binary large-object field; "one_by_one" one statement per
// record for every load type.
#include "dbwrite/DBWriter.h"

namespace tarnwick {

class TPostgresWriter : public TUniDBWriter {
protected:
    void DecideWriteMethod() override;
};

// The database writer for a database type ("Postgres", or a provider name such
// as "PostgreSQL"); the generic one-by-one writer for any other type. This is
// what the table destination options create their writer with.
std::unique_ptr<TUniDBWriter> NewDBWriter(const std::string& dbType);

} // namespace tarnwick
