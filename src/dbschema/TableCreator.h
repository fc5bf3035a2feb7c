#pragma once
// Builds and runs CREATE TABLE and CREATE INDEX statements from a table
// definition: name cleaning and checks, primary keys, defaults and NOT NULL.
// Every identifier goes through the dialect helper's quoting and every default
// value is an escaped literal. Create one with NewTableCreator, which runs the
// creation order (type lists, helper, type modes, the DefaultFieldType setting).
#include "dbschema/DBHelper.h"
#include "dbschema/TableInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TSqlExecutor;

class TTableCreator {
public:
    virtual ~TTableCreator();

    virtual void BeforeCreate() {}
    virtual void AfterCreate() {}
    virtual std::unique_ptr<TDBHelper> CreateHelper() const = 0;
    std::string GetQualifiedTableName() const;
    virtual std::string MapFieldType(const std::string& type) const { return type; }
    // The default clause of the column being built (FieldInfo).
    virtual std::string GetDefaultClause() const = 0;
    virtual std::string GetAutoIncClause() const = 0;
    virtual std::string GetTableSuffix() const { return {}; }
    virtual bool IndexNameHasTableName() const { return true; }
    virtual void InitTypeList() = 0;
    virtual void InitNoKeyTypeList() = 0;
    void SetSqlExecutor(TSqlExecutor* executor) { SqlExecutor = executor; }
    virtual int GetMaxTableNameLength() const { return 255; }
    virtual int GetMaxFieldNameLength() const { return 255; }
    virtual std::string NormalizeName(const std::string& name) const { return name; }
    virtual bool ShowAutoIncColumn() const { return false; }
    virtual bool ShowDefaultColumn() const { return true; }
    virtual bool ShowNotNullColumn() const { return true; }
    virtual bool ShowIndexesPage() const { return true; }

    // The creation order; NewTableCreator calls it.
    void Init(const std::string& defaultFieldTypeSetting);

    // Not owned.
    void SetTableInfo(const TTableInfo* tableInfo) { TableInfo = tableInfo; }
    void BuildSql();
    // BuildSql, then the CREATE TABLE statement and, when it succeeded, each index
    // statement. True when the table was created; failures raise the database's error.
    bool CreateTable();
    // The CREATE TABLE text and the index texts, one per line.
    std::string GetSql() const;
    const std::string& CreateSql() const { return CreateSql_; }
    const std::vector<std::string>& IndexSqls() const { return IndexSqls_; }
    const std::vector<std::string>& ColumnNames() const { return ColumnNames_; }

    std::string NormalizeTableName(const std::string& name) const;
    std::string NormalizeFieldName(const std::string& name) const;
    // Empty when the name is acceptable, else the message to show.
    std::string CheckTableName(const std::string& name) const;
    std::string CheckFieldName(const std::string& name) const;
    std::string CheckIndexName(const std::string& name) const;

    const std::vector<std::string>& TypeNames() const { return TypeNames_; }
    const std::vector<std::string>& NoKeyTypes() const { return NoKeyTypes_; }
    const std::vector<std::string>& TypeModes() const { return TypeModes_; }
    const std::string& DefaultType() const { return DefaultType_; }
    const TDBHelper& Helper() const { return *Helper_; }

protected:
    const TFieldInfo& FieldInfo() const { return FieldInfo_; }

    std::vector<std::string> TypeNames_;
    std::vector<std::string> NoKeyTypes_;
    std::vector<std::string> TypeModes_;
    std::string DefaultType_;

private:
    std::string CleanName(std::string name, bool dottedPath, int maxLength) const;
    std::string CheckName(const char* what, const std::string& name, int maxLength) const;
    std::string QuoteIfNeeded(const std::string& name) const;
    void BuildIndexSqls(const std::vector<std::string>& sourceColumns);

    const TTableInfo* TableInfo = nullptr;
    std::unique_ptr<TDBHelper> Helper_;
    TSqlExecutor* SqlExecutor = nullptr;
    std::string CreateSql_;
    std::vector<std::string> IndexSqls_;
    std::vector<std::string> ColumnNames_;
    TFieldInfo FieldInfo_;
};

// The builder registered for a database type (PostgreSQL); null for any other.
// The DefaultFieldType setting replaces the default type when it is set.
std::unique_ptr<TTableCreator> NewTableCreator(const std::string& dbType);

// The dotted-path rule for member paths: "items.item.price" gives "item.price",
// "order-item.item.qty" gives "order.item.qty".
std::string ApplyDottedPathRule(const std::string& name);
// A text as a SQL string literal: quotes doubled, and on PostgreSQL a text with
// a backslash as an E'' literal with the backslash doubled, which reads the same
// whatever standard_conforming_strings says. Fails for a text holding NUL.
std::string QuotedTextLiteral(const TDBHelper& helper, const std::string& text);
// Fails for a text the database cannot store as text: one holding NUL.
void CheckStorableText(const std::string& text);
// The first `count` characters (code points) of a UTF-8 text.
std::string CutCharacters(const std::string& text, int count);

} // namespace tarnwick
