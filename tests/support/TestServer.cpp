/*
 * Reads PostgreSQL's standard PG* environment variables. An unset variable reads as empty, so a
 * PGHOST or PGPORT that is set but empty also counts as not configured.
 */
#include "support/TestServer.h"

#include <cstdlib>

namespace tarnwick::test {
namespace {
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

ServerSettings serverSettings()
{
    return {env("PGHOST"), env("PGPORT"), env("PGUSER"), env("PGPASSWORD"), env("PGDATABASE")};
}

bool serverConfigured() { return !env("PGHOST").empty() && !env("PGPORT").empty(); }

} // namespace tarnwick::test
