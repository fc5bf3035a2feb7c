#pragma once
// Decides the layout of a JSON file from its first lines. Blank lines and
// comment lines are skipped by both tests. A first line longer than a record
// may be (TJsonLimits) makes both answer false.
#include "jsonsource/BlockTextReader.h"

#include <string>

namespace tarnwick {

class TJsonFormatDetector {
public:
    // The process-wide detector that chooses object readers.
    static TJsonFormatDetector& Global();

    // The first five lines that are neither blank nor comments decide: the first
    // and at least one other must each hold an object (start with "{", end with
    // "}" or "},"). Other lines among them do not spoil the test, so a file with
    // a few bad lines is still read line by line (each bad line a read error);
    // no valid whole document can pass, as nothing may follow its first value.
    // A single object line is a whole document.
    bool IsOneObjectPerLine(const std::string& path);
    // The first line is exactly "{", and within about a hundred lines a line "}"
    // or "}," is followed (after blank and comment lines) by a line "{".
    bool IsMultiLineObjects(const std::string& path);

private:
    bool HasMultiLineObjects();

    TBlockTextReader LineReader;
};

// The first line that is neither blank nor a comment starts with "[": the JSON
// source page then labels its root "[]".
bool FirstLineStartsArray(const std::string& path);

} // namespace tarnwick
