#pragma once
// Booleans kept as text in option objects and table descriptions: "True" and
// "False" in any case, or a whole number (0 is false, any other true).
#include <string>

namespace tarnwick {

// The boolean the text stands for, or `defaultValue` when it is not a boolean text.
bool StrToBoolDef(const std::string& text, bool defaultValue);
// "True" or "False".
inline std::string BoolToStr(bool value) { return value ? "True" : "False"; }

} // namespace tarnwick
