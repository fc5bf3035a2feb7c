#pragma once
// The conversion side's factory of one database side: the writer and the date
// format parser of the side's database type, created through the class registry.
#include "convert/DBObjectFactory.h"

#include <memory>
#include <string>

namespace tarnwick {

class TConnection;
class TDateFormatParser;

class TDBConvertObjectFactory {
public:
    // `connection` is the side's connection (not owned); none when the side has no database.
    explicit TDBConvertObjectFactory(TConnection* connection = nullptr) : Connection(connection) {}

    TConnection* GetConnection() const { return Connection; }
    void SetConnection(TConnection* connection) { Connection = connection; }

    // The normalised provider name of the connection; empty without one.
    std::string GetDBType() const;

    // The side's database writer, as the writer base the caller expects (which
    // takes the connection through SetConnection).
    template <class Writer>
    std::unique_ptr<Writer> NewWriter() const
    {
        auto writer = TDBObjectFactory::NewRoleObject<Writer>(GetDBType(), "Writer");
        writer->SetConnection(Connection);
        return writer;
    }

    static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& typeName);

private:
    TConnection* Connection;
};

} // namespace tarnwick
