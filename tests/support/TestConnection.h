#pragma once
// A connection of a test's own to the test server (see TestServer.h).
#include "connection/Connection.h"

namespace tarnwick::test {

TConnection OpenTestConnection();

} // namespace tarnwick::test
