#include "jsonsource/JsonDocument.h"

#include "jsonsource/JsonParser.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

TJsonDocument::TJsonDocument() = default;
TJsonDocument::~TJsonDocument() = default;

void TJsonDocument::Clear()
{
    Buffer.clear();
    Decoded.clear();
    Nodes.clear();
    Children.clear();
    Stop = 0;
}

void TJsonDocument::Parse(std::string_view text, TJsonParseMode mode)
{
    Buffer.assign(text);
    ParseBuffer(mode);
}

void TJsonDocument::ParseBuffer(TJsonParseMode mode)
{
    // Offsets and counts are 32-bit to keep the value table small.
    if (Buffer.size() >= std::numeric_limits<std::uint32_t>::max())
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
}

void TJsonDocument::ParseFile(const std::string& path, TJsonParseMode mode)
{
    if (!ReadWholeFile(path, Buffer))
        throw Exception("Cannot open file \"" + path + "\"");
    // Plain UTF-8 (the common case) is parsed where it was read, without a copy.
    const bool plainUtf8 = platform::detectBom(Buffer).length == 0 &&
                           platform::guessUtf16WithoutBom(Buffer) == platform::TextEncoding::Utf8 &&
                           ValidUtf8Length(Buffer) == Buffer.size();
    if (!plainUtf8)
        Buffer = platform::decodeText(Buffer);
    ParseBuffer(mode);
}

TJsonValue TJsonDocument::Root() const
{
    return Nodes.empty() ? TJsonValue() : TJsonValue(this, 0);
}

int TJsonDocument::StopLine() const
{
    return static_cast<int>(std::count(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(Stop), '\n'));
}

std::string_view TJsonDocument::NodeText(const TNode& node) const
{
    const std::string& from = (node.Flags & InDecoded) ? Decoded : Buffer;
    return std::string_view(from).substr(node.A, node.B);
}

TJsonKind TJsonValue::Kind() const
{
    return Doc ? Doc->Nodes[Node].Kind : TJsonKind::Undefined;
}

std::size_t TJsonValue::Count() const
{
    const TJsonKind kind = Kind();
    return (kind == TJsonKind::Object || kind == TJsonKind::Array) ? Doc->Nodes[Node].B : 0;
}

TJsonValue TJsonValue::Element(std::size_t index) const
{
    if (!IsArray() || index >= Doc->Nodes[Node].B)
        return {};
    return TJsonValue(Doc, Doc->Children[Doc->Nodes[Node].A + index]);
}

std::string_view TJsonValue::MemberName(std::size_t index) const
{
    if (!IsObject() || index >= Doc->Nodes[Node].B)
        return {};
    return Doc->NodeText(Doc->Nodes[Doc->Children[Doc->Nodes[Node].A + index]]);
}

TJsonValue TJsonValue::MemberValue(std::size_t index) const
{
    if (!IsObject() || index >= Doc->Nodes[Node].B)
        return {};
    // A member's value is stored right after its name.
    return TJsonValue(Doc, Doc->Children[Doc->Nodes[Node].A + index] + 1);
}

TJsonValue TJsonValue::Member(std::string_view name) const
{
    if (IsArray()) {
        if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        return Element(std::stoul(std::string(name)));
    }
    const std::size_t n = Count();
    for (std::size_t i = 0; IsObject() && i < n; ++i) {
        if (MemberName(i) == name)
            return MemberValue(i);
    }
    return {};
}

std::string_view TJsonValue::View() const
{
    switch (Kind()) {
    case TJsonKind::Undefined: return "undefined";
    case TJsonKind::Null: return "null";
    case TJsonKind::Boolean: return Doc->Nodes[Node].Flags ? "true" : "false";
    case TJsonKind::String:
    case TJsonKind::Number: return Doc->NodeText(Doc->Nodes[Node]);
    case TJsonKind::Object:
    case TJsonKind::Array: break;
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
