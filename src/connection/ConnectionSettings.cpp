/*
 * Copies the fields, provider name and "UseUnicode" option; LoginPrompt and other provider options
 * in `to` stay unchanged.
 */
#include "connection/ConnectionSettings.h"

namespace tarnwick {

void CopyConnectionSettings(TConnection& to, const TConnection& from)
{
    to.Server = from.Server;
    to.Port = from.Port;
    to.Username = from.Username;
    to.Password = from.Password;
    to.Database = from.Database;
    to.SetProviderName(from.ProviderName());
    to.SetProviderOption("UseUnicode", from.ProviderOption("UseUnicode"));
}

} // namespace tarnwick
