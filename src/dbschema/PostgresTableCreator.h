#pragma once
// The PostgreSQL table builder: its type list, 63-character names folded to
// lower case, now() as the default of date and timestamp columns.
#include "dbschema/TableCreator.h"

namespace tarnwick {

class TPostgresTableCreator : public TTableCreator {
public:
    std::unique_ptr<TDBHelper> CreateHelper() const override;
    std::string GetDefaultClause() const override;
    std::string GetAutoIncClause() const override { return {}; }
    bool IndexNameHasTableName() const override { return false; }
    void InitTypeList() override;
    void InitNoKeyTypeList() override;
    int GetMaxFieldNameLength() const override { return 63; }
    std::string NormalizeName(const std::string& name) const override;
};

} // namespace tarnwick
