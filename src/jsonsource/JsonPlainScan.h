#pragma once
// A lean first look at an object or array: strict JSON only, no values built,
// no messages. What it accepts the parser accepts the same way; anything else
// (comments, bare words, deep nesting, an error, text cut off) it leaves to
// the parser, which gives the verdict and the message.
#include <cstddef>
#include <string_view>

namespace tarnwick {

// The deepest nesting the scan takes itself.
inline constexpr std::size_t kPlainJsonMaxDepth = 64;

// The length of the object or array at the start of `text` when it is strict
// JSON in valid UTF-8 nested at most 64 levels deep, as TJsonParser::Check(text,
// FirstValue) would give it without seeing an extension; 0 otherwise. The byte at
// text.data()[text.size()] must be a NUL.
std::size_t PlainJsonContainerLength(std::string_view text);

} // namespace tarnwick
