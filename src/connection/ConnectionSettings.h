#pragma once
// Copying where a connection goes, for a second connection beside it.
#include "connection/Connection.h"

namespace tarnwick {

// Gives `to` the parameters and provider settings of `from` (not its session).
void CopyConnectionSettings(TConnection& to, const TConnection& from);

} // namespace tarnwick
