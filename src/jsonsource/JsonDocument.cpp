/*
 * Fills and reads the document's value table. Every Parse variant points Source at the text to
 * read, then ParseBuffer empties the tables, runs the reused parser and refreshes Bases, which
 * NodeText indexes by a node's InDecoded flag. Any failure leaves the document cleared. Member and
 * ToJson build on the inline accessors.
 */
#include "jsonsource/JsonDocument.h"

#include "jsonsource/JsonLimits.h"
#include "jsonsource/JsonParser.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

TJsonDocument::TJsonDocument() = default;
TJsonDocument::~TJsonDocument() = default;

// SetBases runs last so that Bases never point into storage freed by the clears.
void TJsonDocument::Clear()
{
    Buffer.clear();
    Source = {};
    Decoded.clear();
    Nodes.clear();
    Children.clear();
    Stop = 0;
    SetBases();
}

void TJsonDocument::Parse(std::string_view text, TJsonParseMode mode)
{
    Buffer.assign(text);
    Source = Buffer;
    ParseBuffer(mode);
}

void TJsonDocument::ParseSwapped(std::string& text, TJsonParseMode mode)
{
    Buffer.swap(text);
    Source = Buffer;
    ParseBuffer(mode);
}

void TJsonDocument::ParseInPlace(std::string_view text, TJsonParseMode mode)
{
    Source = text;
    ParseBuffer(mode);
}

std::size_t TJsonDocument::ParseLeadingValue(std::string_view text)
{
    if (text.empty() || (text.front() != '{' && text.front() != '['))
        return 0;
    Buffer.assign(text);
    Source = Buffer;
    try {
        ParseBuffer(TJsonParseMode::FirstValue);
    } catch (const Exception&) {
        return 0;   // cut off, or malformed: the caller's own read tells which
    }
    // A value with comments or bare words is refused, as only for plain JSON does a bracket scan
    // end where this parse ends.
    if (Parser->SawExtension()) {
        Clear();
        return 0;
    }
    // Cutting Buffer to Stop drops the trailing text while node offsets stay valid; Source and
    // Bases are then refreshed. For "{\"a\":1} rest" 7 is returned.
    Buffer.resize(Stop);   // the values all lie before Stop
    Source = Buffer;
    SetBases();
    return Stop;
}

void TJsonDocument::ParseBuffer(TJsonParseMode mode)
{
    // Offsets and counts are 32-bit to keep the value table small.
    if (Source.size() >= std::numeric_limits<std::uint32_t>::max())
        throw Exception("JSON text too large to parse (4 GiB or more)");
    Decoded.clear();
    Nodes.clear();
    Children.clear();
    Stop = 0;
    if (!Parser)
        Parser = std::make_unique<TJsonParser>(*this);
    try {
        Parser->Run(mode);
    } catch (...) {
        Clear();
        throw;
    }
    // Decoded may have grown during the run, so Bases are set only after it.
    SetBases();
}

void TJsonDocument::ParseFile(const std::string& path, TJsonParseMode mode)
{
    CheckDocumentSize(path, static_cast<std::uint64_t>(GetFileSize(path)));
    if (!ReadWholeFile(path, Buffer))
        throw Exception("Cannot open file \"" + path + "\"");
    // Plain UTF-8 (the common case) is parsed where it was read, without a copy.
    const bool plainUtf8 = platform::detectBom(Buffer).length == 0 &&
                           platform::guessUtf16WithoutBom(Buffer) == platform::TextEncoding::Utf8 &&
                           ValidUtf8Length(Buffer) == Buffer.size();
    // Only text with no byte-order mark, not guessed as UTF-16 and valid UTF-8 throughout skips
    // decoding.
    if (!plainUtf8)
        Buffer = platform::decodeText(Buffer);
    Source = Buffer;
    ParseBuffer(mode);
}

int TJsonDocument::StopLine() const
{
    // Counts line feeds before Stop: a value that ends on the third line gives 2.
    return static_cast<int>(std::count(Source.begin(), Source.begin() + static_cast<std::ptrdiff_t>(Stop), '\n'));
}

TJsonValue TJsonValue::Member(std::string_view name) const
{
    if (IsArray()) {
        // At most nine digits, so stoul cannot overflow; leading zeros pass, so "01" is element 1.
        if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        return Element(std::stoul(std::string(name)));
    }
    const std::size_t n = Count();
    // For anything but an object the loop never runs; the first member with the name is returned.
    for (std::size_t i = 0; IsObject() && i < n; ++i) {
        if (MemberName(i) == name)
            return MemberValue(i);
    }
    return {};
}

std::string TJsonValue::ToJson() const
{
    std::string out;
    AppendJson(out);
    return out;
}

} // namespace tarnwick
