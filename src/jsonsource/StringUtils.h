#pragma once
// Small text helpers shared by the JSON source side. Trimming removes every
// character up to and including the blank (control characters and spaces), as
// the readers' line tests expect.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Clears `pieces`, trims the text, then adds each piece before a separator and
// finally the rest. Pieces are not trimmed; a trailing separator gives a last
// empty piece.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces);
// The text after / before the first occurrence of `sub`; empty when it does not occur.
std::string TextAfter(std::string_view text, std::string_view sub);
std::string TextBefore(std::string_view text, std::string_view sub);
// The text after the last `c`; the whole text when `c` does not occur.
std::string TextAfterLastChar(std::string_view text, char c);
// The text without its last character when that is `c`.
std::string RemoveTrailingChar(std::string_view text, char c);

} // namespace tarnwick
