#pragma once
// Small text helpers shared by the value parsers (case rules are in
// platform/TextUtil.h).
#include <string>
#include <string_view>

namespace tarnwick::valuetext {

std::string_view Trim(std::string_view text);
// Every occurrence of `from` replaced by `to` (case-sensitive).
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// A text that begins with the quotation mark q becomes the characters up to the
// next single q (two q in a row stand for one) and what follows is dropped. A text
// that does not begin with q, or whose closing q is missing, is returned as it
// is, unless it also ends with q.
std::string Dequoted(std::string_view text, char q);

} // namespace tarnwick::valuetext
