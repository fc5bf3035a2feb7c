#pragma once
// Fills a TJsonDocument from its text. Iterative (an explicit stack of open
// containers), so deep nesting ends in an error message, never a stack overflow.
#include "jsonsource/JsonDocument.h"

namespace tarnwick {

class TJsonParser {
public:
    explicit TJsonParser(TJsonDocument& doc) : Doc(doc) {}
    // Parses Doc.Buffer into Doc.Nodes/Children/Decoded; throws Exception on malformed text.
    void Run(TJsonParseMode mode);

private:
    struct TFrame {
        std::uint32_t Node;
        std::uint32_t PendingStart;   // first entry of this container in Pending
        bool IsObject;
    };

    [[noreturn]] void Fail(const char* reason, const char* at) const;
    [[gnu::always_inline]] inline void SkipSpace();
    void SkipSpaceSlow();
    void SkipComment();
    [[gnu::always_inline]] inline std::uint32_t AddNode(TJsonKind kind, std::uint8_t flags, std::uint32_t a, std::uint32_t b);
    [[gnu::always_inline]] inline void ScanStringRun();
    void ParseString();
    void ParseNumber();
    void ParseLiteral(std::string_view word, TJsonKind kind, std::uint8_t flags);
    void ParseBareWord();
    void OpenContainer(bool isObject);
    void CloseContainer();
    void DropEarlierDuplicates(std::uint32_t start);
    std::uint32_t ReadHex4(const char* at) const;

    TJsonDocument& Doc;
    const char* Begin = nullptr;
    const char* P = nullptr;
    const char* End = nullptr;
    std::vector<TFrame> Stack;
    std::vector<std::uint32_t> Pending;   // children of the open containers, innermost last
    std::vector<std::uint64_t> Scratch;   // reused by the duplicate-name check
};

} // namespace tarnwick
