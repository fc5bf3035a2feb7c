#pragma once
// Sample rows handed to detection: each row a list of texts in source column order.
#include <string>
#include <vector>

namespace tarnwick {

using TSampleRows = std::vector<std::vector<std::string>>;

} // namespace tarnwick
