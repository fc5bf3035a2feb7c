#pragma once
// Small text helpers of the connection and schema code (ASCII case rules, as
// SQL keywords and option names need).
#include <string>
#include <string_view>

namespace tarnwick {

std::string TrimText(const std::string& text);   // blanks, tabs and line breaks at both ends
std::string_view TrimmedText(std::string_view text);   // the same, without a copy
std::string LowerAscii(std::string text);
std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to);

} // namespace tarnwick
