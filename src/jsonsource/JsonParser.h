#pragma once
// Fills a TJsonDocument from its text. Iterative (an explicit stack of open
// containers), so deep nesting ends in an error message, never a stack overflow.
#include "jsonsource/JsonDocument.h"

namespace tarnwick {

class TJsonParser {
public:
    // A parser that only checks (Check); Run needs a document.
    TJsonParser() = default;
    explicit TJsonParser(TJsonDocument& doc) : Doc(&doc) {}
    // Parses Doc.Source into Doc.Nodes/Children/Decoded; throws Exception on malformed text.
    void Run(TJsonParseMode mode);
    // Throws what TJsonDocument::Parse(text, mode) would throw, but builds no
    // values: the same grammar, the same messages, a fraction of the work. Gives
    // the offset after the first value (as StopOffset). The byte at
    // text.data()[text.size()] must be a NUL (the end mark every scan relies on).
    std::size_t Check(std::string_view text, TJsonParseMode mode = TJsonParseMode::Whole);
    // Whether the last parse or check met a comment or a bare word: text whose
    // extent a plain bracket scan may see otherwise.
    bool SawExtension() const { return SawExtension_; }

private:
    struct TFrame {
        std::uint32_t Node;
        std::uint32_t PendingStart;   // first entry of this container in Pending
        bool IsObject;
        // Of an object: its member names' keys (NameKey) marked in two bitmaps
        // of 64 bits by two parts of one hash, and whether a key found both its
        // marks set already. When none did, no two names are equal.
        bool NamesMeet;
        std::uint64_t NamesA, NamesB;
    };

    // Build: false when only checking; every step that stores a value is then left out.
    template <bool Build> void Walk(TJsonParseMode mode);
    [[noreturn]] void Fail(const char* reason, const char* at) const;
    [[gnu::always_inline]] inline void SkipSpace();
    void SkipSpaceSlow();
    void SkipComment();
    [[gnu::always_inline]] inline std::uint32_t AddNode(TJsonKind kind, std::uint8_t flags, std::uint32_t a, std::uint32_t b);
    [[gnu::always_inline]] inline void ScanStringRun();
    // A string without escapes (nearly all) takes the inline path; the rest
    // continue in ParseEscapedString. Gives the string's NameKey when building
    // (read off the scan, so a member name is not looked up again).
    template <bool Build> [[gnu::always_inline]] inline std::uint64_t ParseString();
    template <bool Build> [[gnu::noinline]] void ParseEscapedString(const char* open, const char* start);
    // A plain integer ends inline; the rest of other numbers is read by ParseNumberRest.
    template <bool Build> [[gnu::always_inline]] inline void ParseNumber();
    template <bool Build> void ParseNumberRest(const char* start);
    // Inline, so that the comparison with the constant word is a few instructions.
    template <bool Build>
    [[gnu::always_inline]] inline void ParseLiteral(std::string_view word, TJsonKind kind, std::uint8_t flags);
    template <bool Build> void ParseBareWord();
    template <bool Build> [[gnu::always_inline]] inline void OpenContainer(bool isObject);
    template <bool Build> void CloseContainer();
    [[gnu::always_inline]] inline void NoteMemberName(std::uint64_t key);
    template <bool Build> [[gnu::always_inline]] inline void NoteElement();
    // The byte that closes the innermost open container; 0 when none is open.
    [[gnu::always_inline]] inline char CloseOfTop() const;
    void DropEarlierDuplicates(std::uint32_t start);
    // The first and last byte and the length of a member name as one number:
    // names that differ there differ.
    std::uint64_t NameKey(std::uint32_t node) const;
    // The text of a name node while the document is being built (its NodeText is not valid yet).
    std::string_view NameText(std::uint32_t node) const;
    std::uint32_t ReadHex4(const char* at) const;

    TJsonDocument* Doc = nullptr;
    const char* Begin = nullptr;
    const char* P = nullptr;
    const char* End = nullptr;
    std::vector<TFrame> Stack;
    std::vector<std::uint32_t> Pending;   // children of the open containers, innermost last
    std::vector<std::uint64_t> Scratch;   // reused by the duplicate-name check
    std::size_t Stop = 0;
    bool SawExtension_ = false;
};

} // namespace tarnwick
