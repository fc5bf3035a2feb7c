#pragma once
// Decides the layout of a JSON file from its first lines. Blank lines and
// comment lines are skipped by both tests.
#include "jsonsource/BlockTextReader.h"

#include <string>

namespace tarnwick {

class TJsonFormatDetector {
public:
    // The process-wide detector that chooses object readers.
    static TJsonFormatDetector& Global();

    // At most the first five object lines decide: each must start with "{" and end
    // with "}" or "},"; a single such line is not this layout.
    bool IsOneObjectPerLine(const std::string& path);
    // The first line is exactly "{", and within about a hundred lines a line "}"
    // or "}," is followed (after blank and comment lines) by a line "{".
    bool IsMultiLineObjects(const std::string& path);

private:
    TBlockTextReader LineReader;
};

// The first line that is neither blank nor a comment starts with "[": the JSON
// source page then labels its root "[]".
bool FirstLineStartsArray(const std::string& path);

} // namespace tarnwick
