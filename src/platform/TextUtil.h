#pragma once
// Small text helpers shared by every layer. Case rules are ASCII only: SQL
// keywords, option names and the notations of dates and numbers spell their
// letters in ASCII, and bytes of other UTF-8 characters must pass through untouched.
#include <string>
#include <string_view>

namespace tarnwick {

std::string TrimText(const std::string& text);   // blanks, tabs and line breaks at both ends
std::string_view TrimmedText(std::string_view text);   // the same, without a copy
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Position of the first occurrence, compared without regard to case; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view part);
std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to);

} // namespace tarnwick
