/*
 * Creates objects for one database side by role through the object registry. It chooses the writer
 * class by the connection's normalised provider name, and the date parser class by a given type
 * name.
 */
#include "convert/ConvertObjectFactory.h"

#include "connection/Connection.h"
#include "valueparse/DateFormatParser.h"

namespace tarnwick {

std::string TDBConvertObjectFactory::GetDBType() const
{
    // Without a connection the type is empty, and that empty type is what NewWriter looks up.
    return Connection ? NormaliseProviderName(Connection->ProviderName()) : std::string();
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& typeName)
{
    return TDBObjectFactory::NewRoleObject<TDateFormatParser>(typeName, "DateFormatParser");
}

} // namespace tarnwick
