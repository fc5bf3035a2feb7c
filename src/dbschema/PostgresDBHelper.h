#pragma once
// The PostgreSQL dialect: double-quoted identifiers, no client transactions
// around loads, the WITH ... RETURNING upsert, to_timestamp for dates.
#include "dbschema/DBHelper.h"

namespace tarnwick {

class TPostgresDBHelper : public TDBHelper {
public:
    std::string ClassName() const override { return "TPostgresDBHelper"; }

    // A name that is already one well-formed quoted identifier ("..." with every
    // inner quote doubled) stays as it is, so callers may pass pre-quoted names;
    // any other name is quoted, its inner double quotes doubled.
    std::string QuoteName(const std::string& name) const override;
    bool UseTransaction() const override { return false; }
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& valueExprs, const std::vector<std::string>& fieldNames,
                             const std::string& key) const override;
    bool NeedStringToDate() const override { return true; }
    std::string GetStringToDateFunction(TFieldType fieldType) const override;
    std::string GetTestSql() const override { return "select now()"; }
    std::string AddRowLimit(const std::string& statement, int rows) const override;
    std::string GetBlobTypeName() const override { return "BYTEA"; }
    std::string GetClobTypeName() const override { return "TEXT"; }
};

// True when the text is one complete quoted identifier: it starts and ends with
// a double quote and every double quote inside comes in a pair.
bool IsQuotedIdentifier(const std::string& text);

} // namespace tarnwick
