#pragma once
// The text of one INI file held as its lines, with the private-profile rules:
// section and key names compared without regard to case, the first section and
// the first key of a name win, and an update rewrites only the line it concerns
// (every other line, comments and unknown sections included, stays as it was).
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

class IniDocument {
public:
    IniDocument() = default;
    // `text` is decoded UTF-8; its line breaks (LF or CRLF) are kept.
    explicit IniDocument(std::string_view text);

    std::string text() const;

    bool hasSection(std::string_view section) const;
    // Whether the key is present (possibly with an empty value).
    bool hasKey(std::string_view section, std::string_view key) const;
    // The value of the key, blanks around it removed and one pair of enclosing
    // quotes taken off; `found` tells whether the key exists.
    std::string value(std::string_view section, std::string_view key, bool* found = nullptr) const;
    // Section names in file order, each name once (first spelling).
    std::vector<std::string> sections() const;
    // Key names of the section in file order, each name once (first spelling).
    std::vector<std::string> keys(std::string_view section) const;

    // Updates the key in place, or adds it after the section's last entry, or
    // adds the section at the end. Throws Exception for names or values that the
    // format cannot hold (line breaks; "=" or a leading "[" or ";" in a key; "]"
    // in a section name) instead of writing a file that reads back differently.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Adds an empty section when it does not exist.
    void addSection(std::string_view section);
    // Removes every section of that name with all its lines; false when none.
    bool eraseSection(std::string_view section);
    // Removes every line of the key in the section; false when none.
    bool deleteKey(std::string_view section, std::string_view key);

    // Case-insensitive comparison of section and key names.
    static bool sameName(std::string_view a, std::string_view b);

private:
    struct Line {
        std::string text;
        std::string eol;   // "\n", "\r\n" or "" for a last line without a break
    };
    struct Range {
        std::size_t header;   // index of the "[name]" line
        std::size_t end;      // one past the section's last line
    };

    // The first section of that name, or {npos, npos}.
    Range findSection(std::string_view section) const;
    // Index of the first line of the key inside the range, or npos.
    std::size_t findKey(const Range& range, std::string_view key) const;
    std::string newLineBreak() const;

    std::vector<Line> lines_;
};

// Truncates UTF-8 text to at most `maxChars` code points.
void truncateToChars(std::string& text, std::size_t maxChars);

} // namespace tarnwick::platform
