#pragma once
// The SQL dialect helper: what differs between SQL dialects (identifier quoting,
// text escaping, transactions, the upsert statement, date conversion, row
// limits, large-object type names). The base gives the generic behaviour; each
// database type overrides a few operations. Holds no state.
#include "platform/FieldType.h"

#include <string>
#include <vector>

namespace tarnwick {

class TDBHelper {
public:
    virtual ~TDBHelper() = default;
    virtual std::string ClassName() const { return "TDBHelper"; }

    virtual std::string QuoteName(const std::string& name) const { return name; }
    // Every "'" doubled.
    virtual std::string EscapeText(const std::string& text) const;
    virtual bool UseTransaction() const { return true; }
    virtual int GetCommitInterval() const { return 1000; }
    // UPDATE-or-INSERT of one row: valueExprs[i] is the value expression of
    // fieldNames[i]; key names one of the fields (ignoring case). Fails when the
    // key is not among the fields, since the statement would then touch every row.
    virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                     const std::vector<std::string>& valueExprs,
                                     const std::vector<std::string>& fieldNames, const std::string& key) const;
    virtual std::string GetParamExpr(const std::string& param, const std::string& dbType) const;
    virtual std::string GetLobParamExpr(const std::string& param, const std::string& dbType) const;
    virtual std::string GetDateKeyword() const { return {}; }
    virtual bool NeedStringToDate() const;
    virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
    // The statement that tests a connection; empty when the dialect has none.
    virtual std::string GetTestSql() const { return {}; }
    virtual std::string AddRowLimit(const std::string& statement, int rows) const;
    virtual std::string QuoteTableName(const std::string& name) const { return QuoteName(name); }
    virtual std::string QuoteFieldName(const std::string& name) const { return QuoteName(name); }
    virtual std::string GetBlobTypeName() const { return "BLOB"; }
    virtual std::string GetClobTypeName() const { return "CLOB"; }
    virtual std::vector<std::string> AdjustFieldTypes(std::vector<std::string> nameTypeList) const
    {
        return nameTypeList;
    }

    // The trimmed table quoted; with a non-empty trimmed schema, schema "." table.
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    // The quoted names joined by ",".
    std::string QuoteNameList(const std::vector<std::string>& names) const;
};

} // namespace tarnwick
