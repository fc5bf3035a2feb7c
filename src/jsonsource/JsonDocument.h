#pragma once
// The JSON document model: a parsed document holds its text and a flat table of
// values; a TJsonValue is a small borrowed handle into it. Plain values keep
// their source characters (a number is exactly the text written), strings
// without escapes are not copied, and a container's children are indexed so
// that element and member access by position take constant time.
//
// Beyond strict JSON the parser accepts "//" and "/* */" comments between
// tokens, and bare words that start with I, N or O (ISODate(...), NumberInt(...),
// ObjectId(...) as written by document-database shells), read as strings.
// When an object holds a member name twice, only the later member remains, in
// its own place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

enum class TJsonKind : std::uint8_t { Undefined, Null, Object, Array, String, Number, Boolean };

class TJsonDocument;
class TJsonParser;

// A value of a parsed document, or no value (default-constructed). Valid while
// its document lives and is not parsed again. Cheap to copy.
class TJsonValue {
public:
    TJsonValue() = default;

    bool Exists() const { return Doc != nullptr; }
    explicit operator bool() const { return Exists(); }
    // Undefined for no value.
    TJsonKind Kind() const;
    bool IsObject() const { return Kind() == TJsonKind::Object; }
    bool IsArray() const { return Kind() == TJsonKind::Array; }

    // Members of an object, elements of an array; 0 for anything else.
    std::size_t Count() const;
    // Element of an array by 0-based index; no value when out of range or no array.
    TJsonValue Element(std::size_t index) const;
    // Member of an object by 0-based index; empty name / no value when out of range.
    std::string_view MemberName(std::size_t index) const;
    TJsonValue MemberValue(std::size_t index) const;
    // Calls f(name, value) for each member of an object in order; never for
    // other values. The per-record path of the readers walks members this way.
    template <class F> void ForEachMember(F&& f) const;
    // Member by exact name; on an array the name is read as a decimal index.
    // No value when absent, not a number (arrays) or when this is no container.
    TJsonValue Member(std::string_view name) const;

    // Text of a plain value: the characters of a string (escapes resolved), a
    // number exactly as written, "true"/"false", "null"; "undefined" for no
    // value and an empty view for containers.
    std::string_view View() const;
    std::string Text() const { return std::string(View()); }

    // Compact JSON (no white space added): numbers as written, no value as null,
    // strings escaped with \b \t \n \f \r \" \/ \\ and \uXXXX (upper-case hex)
    // for every other character below 32 or above 255.
    std::string ToJson() const;
    void AppendJson(std::string& out) const;

private:
    friend class TJsonDocument;
class TJsonParser;
    TJsonValue(const TJsonDocument* doc, std::uint32_t node) : Doc(doc), Node(node) {}
    const TJsonDocument* Doc = nullptr;
    std::uint32_t Node = 0;
};

// The reason of the error raised when text follows the value in Whole mode.
inline constexpr std::string_view JsonTrailingTextReason = "Unexpected text after the JSON value";

// How much of the text one parse takes.
enum class TJsonParseMode : std::uint8_t {
    Whole,      // the text must hold one value; anything after it but white space and comments is an error
    FirstValue  // parsing stops after the first complete value; StopOffset() tells where
};

class TJsonDocument {
public:
    // Deepest nesting of arrays and objects accepted; deeper text is an error, not a stack overflow.
    static constexpr std::size_t MaxDepth = 1024;

    TJsonDocument();
    ~TJsonDocument();
    TJsonDocument(const TJsonDocument&) = delete;
    TJsonDocument& operator=(const TJsonDocument&) = delete;

    // Parses UTF-8 text, replacing what the document held (its buffers are reused,
    // so one document can parse many small texts without allocating). Empty or
    // blank text (white space and comments only) gives no root value. Malformed
    // text throws Exception("<reason>, at line L, col C (offset O)"), or
    // "<reason>, at line 1, col C" on the first line; the document is then empty.
    // Columns count characters, offsets bytes of the UTF-8 text, both from the start.
    void Parse(std::string_view text, TJsonParseMode mode = TJsonParseMode::Whole);
    // As Parse, but takes the characters of `text` rather than copying them:
    // `text` is left holding the document's earlier buffer, to be filled again.
    void ParseSwapped(std::string& text, TJsonParseMode mode = TJsonParseMode::Whole);
    // As Parse, but reads `text` where it lies, without a copy: the byte just
    // past it must be a NUL (the end mark the parser relies on), and the values
    // are valid only while `text` stays unchanged. For a text that is used once
    // and at once, as a line of a one-object-per-line file.
    void ParseInPlace(std::string_view text, TJsonParseMode mode = TJsonParseMode::Whole);
    // Parses the object or array at the start of `text` when it ends within
    // `text` and holds plain JSON (no comment, no bare word): the document then
    // holds that value's text alone, as Parse of it would, and its length is
    // returned. Otherwise 0 and the document is empty: the value's extent is
    // for the caller to find another way (a bracket scan, which plain JSON
    // ends where this parse ends).
    std::size_t ParseLeadingValue(std::string_view text);
    // Reads a whole file and decodes it (byte-order mark, else UTF-16 by its zero
    // bytes, else UTF-8 with Windows-1252 for lines that are not UTF-8), then Parse.
    // A file larger than TJsonLimits::MaxDocumentBytes is refused unread.
    void ParseFile(const std::string& path, TJsonParseMode mode = TJsonParseMode::Whole);
    void Clear();

    TJsonValue Root() const;
    // 0-based line index at which parsing of the first value stopped.
    int StopLine() const;
    // Byte offset in Text() just after the first value.
    std::size_t StopOffset() const { return Stop; }
    // The text that was parsed.
    std::string_view Text() const { return Source; }

private:
    friend class TJsonValue;
    friend class TJsonParser;

    struct TNode {
        TJsonKind Kind;
        std::uint8_t Flags;   // Boolean: its value; String: bit 0 = text lives in Decoded
        std::uint32_t A;      // String/Number: offset; Object/Array: first entry in Children
        std::uint32_t B;      // String/Number: length; Object/Array: count
    };
    static constexpr std::uint8_t InDecoded = 1;

    // Valid once a parse is done (the parser reads names its own way).
    std::string_view NodeText(const TNode& node) const;
    void ParseBuffer(TJsonParseMode mode);
    void SetBases()
    {
        Bases[0] = Source.data();
        Bases[1] = Decoded.data();
    }

    std::string Buffer;                 // the parsed text, unless it was parsed in place
    std::string_view Source;            // the parsed text: Buffer, or the caller's text (followed by a NUL)
    std::string Decoded;                // strings whose escapes were resolved
    const char* Bases[2] = {};          // Source and Decoded, by a node's InDecoded flag
    std::vector<TNode> Nodes;           // values in document order; the root is node 0
    std::vector<std::uint32_t> Children;  // per container: node of each element, or of each member's name (its value follows it)
    std::size_t Stop = 0;
    std::unique_ptr<TJsonParser> Parser;  // kept so its work stacks are reused by the next Parse
};

// Value access is inline: it sits on the per-value path of every reader.

inline TJsonValue TJsonDocument::Root() const
{
    return Nodes.empty() ? TJsonValue() : TJsonValue(this, 0);
}

inline std::string_view TJsonDocument::NodeText(const TNode& node) const
{
    // The parser keeps every node within its text. The base is picked by
    // index, without a branch: every value of every record comes here.
    return std::string_view(Bases[node.Flags & InDecoded] + node.A, node.B);
}

inline TJsonKind TJsonValue::Kind() const
{
    return Doc ? Doc->Nodes[Node].Kind : TJsonKind::Undefined;
}

inline std::size_t TJsonValue::Count() const
{
    const TJsonKind kind = Kind();
    return (kind == TJsonKind::Object || kind == TJsonKind::Array) ? Doc->Nodes[Node].B : 0;
}

inline TJsonValue TJsonValue::Element(std::size_t index) const
{
    if (!IsArray() || index >= Doc->Nodes[Node].B)
        return {};
    return TJsonValue(Doc, Doc->Children[Doc->Nodes[Node].A + index]);
}

inline std::string_view TJsonValue::MemberName(std::size_t index) const
{
    if (!IsObject() || index >= Doc->Nodes[Node].B)
        return {};
    return Doc->NodeText(Doc->Nodes[Doc->Children[Doc->Nodes[Node].A + index]]);
}

inline TJsonValue TJsonValue::MemberValue(std::size_t index) const
{
    if (!IsObject() || index >= Doc->Nodes[Node].B)
        return {};
    // A member's value is stored right after its name.
    return TJsonValue(Doc, Doc->Children[Doc->Nodes[Node].A + index] + 1);
}

template <class F>
inline void TJsonValue::ForEachMember(F&& f) const
{
    if (!IsObject())
        return;
    const TJsonDocument::TNode& node = Doc->Nodes[Node];
    const std::uint32_t* names = Doc->Children.data() + node.A;
    for (std::uint32_t i = 0; i < node.B; ++i)   // a member's value is stored right after its name
        f(Doc->NodeText(Doc->Nodes[names[i]]), TJsonValue(Doc, names[i] + 1));
}

inline std::string_view TJsonValue::View() const
{
    switch (Kind()) {
    case TJsonKind::Undefined: return std::string_view("undefined", 9);
    case TJsonKind::Null: return std::string_view("null", 4);
    case TJsonKind::Boolean: return Doc->Nodes[Node].Flags ? std::string_view("true", 4) : std::string_view("false", 5);
    case TJsonKind::String:
    case TJsonKind::Number: return Doc->NodeText(Doc->Nodes[Node]);
    case TJsonKind::Object:
    case TJsonKind::Array: break;
    }
    return {};
}

} // namespace tarnwick
