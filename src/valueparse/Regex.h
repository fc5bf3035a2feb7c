#pragma once
// A compiled Perl-compatible regular expression (8-bit, UTF mode). Compiled once
// and matched many times: a match reuses the expression's own match buffer, so
// an object serves one thread at a time.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Capture group spans of one match; group 0 is the whole match. An unset group
// has offset npos.
class TRegexMatch {
public:
    struct Span {
        std::size_t offset = std::string_view::npos;
        std::size_t length = 0;
        bool set() const { return offset != std::string_view::npos; }
    };

    std::size_t GroupCount() const { return Spans_.size(); }
    const Span& operator[](std::size_t group) const { return Spans_[group]; }
    // The text of a group in the subject that was matched; empty when unset.
    std::string_view Text(std::string_view subject, std::size_t group) const;

private:
    friend class TRegex;
    std::vector<Span> Spans_;
};

class TRegex {
public:
    // OnFirstUse: compiled when first matched, so that a list of which a run
    // uses a few costs only those; a pattern that does not compile throws then.
    enum Option { None = 0, Caseless = 1, OnFirstUse = 2 };

    // Throws Exception naming the pattern when it does not compile.
    explicit TRegex(std::string pattern, int options = None);
    ~TRegex();
    TRegex(TRegex&&) noexcept;
    TRegex& operator=(TRegex&&) noexcept;
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    const std::string& Pattern() const { return Pattern_; }
    // Capture groups in the pattern (group 0 not counted).
    std::size_t CaptureCount() const;

    // Whether the expression matches somewhere in the subject. Invalid UTF-8 never matches.
    bool Matches(std::string_view subject) const;
    // As Matches, also filling the groups' spans.
    bool Match(std::string_view subject, TRegexMatch& match) const;

    // The text with every character that has a meaning in a pattern escaped.
    static std::string Escape(std::string_view text);

private:
    struct Compiled;
    const Compiled& Code() const;

    std::string Pattern_;
    int Options_ = None;
    mutable std::unique_ptr<Compiled> Compiled_;
};

} // namespace tarnwick
