#pragma once
// How the SQL window runs a text: as a query that shows rows in the grid, or
// as a script of statements, decided by the first word.
#include <string>

namespace tarnwick {

struct TSqlRunKind {
    bool Query = false;         // "select" or "pragma" first: open as a query
    bool RecordCount = true;    // the rows may be counted (false for pragma and pivot)
};

// Blanks around the text are ignored and the first word is compared without
// regard to case. A text starting with WITH runs as a script.
TSqlRunKind ClassifySqlRun(const std::string& text);

} // namespace tarnwick
