/*
 * Wraps PCRE2 with 8-bit code units. A TRegex keeps its pattern and compiles it with UTF and,
 * optionally, caseless flags, either at construction or, with OnFirstUse, on the first call to
 * Code. Compiled_ caches the result. Each Compiled holds one match-data block, and every run
 * writes its offsets there, so Match copies them into TRegexMatch spans; Text turns a span back
 * into a view of the subject.
 */
#include "valueparse/Regex.h"

#include "platform/Exception.h"

#include <cctype>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace tarnwick {

struct TRegex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    bool jit = false;

    ~Compiled()
    {
        // Both free functions return at once for null, so a Compiled whose compile failed is
        // released while the exception leaves.
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }

    int run(std::string_view subject, std::size_t start) const
    {
        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
        // The return is positive on a match and negative for no match or an error.
        if (jit)
            return pcre2_jit_match(code, text, subject.size(), start, 0, data, nullptr);
        return pcre2_match(code, text, subject.size(), start, 0, data, nullptr);
    }
};

std::string_view TRegexMatch::Text(std::string_view subject, std::size_t group) const
{
    // A group that took no part in the match, or an index past the groups, gives an empty view.
    // The spans are offsets, so the subject must be the text given to Match.
    if (group >= Spans_.size() || !Spans_[group].set())
        return {};
    return subject.substr(Spans_[group].offset, Spans_[group].length);
}

TRegex::TRegex(std::string pattern, int options) : Pattern_(std::move(pattern)), Options_(options)
{
    // Without OnFirstUse, an invalid pattern throws here rather than at its first match.
    if (!(options & OnFirstUse))
        Code();
}

const TRegex::Compiled& TRegex::Code() const
{
    if (Compiled_)
        return *Compiled_;
    auto compiled = std::make_unique<Compiled>();
    // With PCRE2_UTF, a subject that is not valid UTF-8 makes the match return an error, which
    // Matches and Match report as no match.
    uint32_t flags = PCRE2_UTF;
    if (Options_ & Caseless)
        flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern_.data()), Pattern_.size(), flags, &error,
                                   &errorOffset, nullptr);
    if (!compiled->code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        throw Exception("Invalid regular expression \"" + Pattern_ + "\" at " + std::to_string(errorOffset) + ": " +
                        reinterpret_cast<const char*>(buffer));
    }
    // The JIT is an optimisation only: without it the interpreter gives the same answers.
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    // The block is sized for every group of the pattern, so a match never returns 0 for a vector
    // that is too small.
    compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    Compiled_ = std::move(compiled);
    return *Compiled_;
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

std::size_t TRegex::CaptureCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info(Code().code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

bool TRegex::Matches(std::string_view subject) const { return Code().run(subject, 0) > 0; }

bool TRegex::Match(std::string_view subject, TRegexMatch& match) const
{
    // Clearing first means a failed match leaves no spans from an earlier one.
    match.Spans_.clear();
    const Compiled& code = Code();
    if (code.run(subject, 0) <= 0)
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(code.data);
    // Group 0 is the whole match. Groups that are unset keep a default span.
    const std::size_t groups = CaptureCount() + 1;
    match.Spans_.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        if (ovector[2 * g] != PCRE2_UNSET)
            match.Spans_[g] = {ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g]};
    }
    return true;
}

std::string TRegex::Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Every ASCII character that is neither letter nor digit is escaped ("a.b" becomes
        // "a\.b"). Bytes of 0x80 and above pass through unchanged, so UTF-8 text stays whole.
        if (u < 0x80 && !std::isalnum(u))
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace tarnwick
