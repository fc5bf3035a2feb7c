/*
 * TRealSessionFactory builds sessions from the program's real components: one-item and
 * folder-based JSON source sets, a table destination, and convert items that write rejected
 * records through TBadFileCreator. TSchemaSource adapts a TDBObjectFactory into the schema source
 * the table destination needs, forwarding the database type and dictionary. The factory holds only
 * a reference to that TDBObjectFactory, so the database object must outlive it.
 */
#pragma once
// The program's session kinds with their real sides: JSON sources, a folder
// set, a table destination and the bad-record file.
#include "convert/ConvertItem.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "dbwrite/BadFileCreator.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/FolderChoiceOptions.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/SourceSetOptions.h"

#include <memory>
#include <string>

namespace tarnwick::test {

class TSchemaSource : public TDBSchemaSource {
public:
    explicit TSchemaSource(TDBObjectFactory& factory) : Factory(factory) {}
    std::string GetDBType() const override { return Factory.GetDBType(); }
    TDBDictionary& GetDictionary() override { return Factory.GetDictionary(); }

private:
    // A reference, not a copy: every call reaches the live database object.
    TDBObjectFactory& Factory;
};

class TRealSessionFactory : public TCorvandSessionObjectFactory {
public:
    explicit TRealSessionFactory(TDBObjectFactory& database) : Schema(database) {}
    std::unique_ptr<TConvertItemBase> NewConvertItem() override
    {
        return std::make_unique<TConvertItem>(std::make_unique<TBadFileCreator>());
    }

protected:
    std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string& type) override
    {
        return std::make_unique<T1ItemSourceSetOptions>(type, std::make_unique<TJsonSourceOptions>());
    }
    std::unique_ptr<TSourceSetOptionsBase> NewNItemSourceSetOptions(const std::string& type,
                                                                    const std::string& setType) override
    {
        // The folder-based set pairs a JSON reader with folder choice options, and passes both set
        // type names through.
        return std::make_unique<TNItemSourceSetOptions>(type, setType, std::make_unique<TJsonSourceOptions>(),
                                                        std::make_unique<TFolderChoiceOptions>());
    }
    std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string&) override
    {
        // Passes the address of the factory's own Schema member.
        return std::make_unique<T1ItemDestSetOptions>(NewTableDestOptions(&Schema));
    }

private:
    TSchemaSource Schema;
};

} // namespace tarnwick::test
