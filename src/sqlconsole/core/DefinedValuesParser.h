#pragma once
// The substitution step before a run of the SQL window. Lines holding
// "DEFINE" (upper case, anywhere in the line) define values:
//     DEFINE a = 1 b=2 c="two words"
// and "&&name" references to a defined name (names compared without regard to
// case) are replaced by its value. The DEFINE lines stay in the text. What is
// left are the script's macros, "&name", whose values are asked one by one.
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class TDefinedValuesParser {
public:
    // The window's "Set Value" box: the typed text, or empty text on Cancel.
    using TAskValue = std::function<std::string(const std::string& name)>;

    explicit TDefinedValuesParser(std::vector<std::string>& lines) : Lines(lines) {}

    std::vector<std::string>& Lines;   // the script's lines; not owned
    std::vector<std::string> Values;   // "name=value"
    TAskValue AskValue;

    // Fills Values from the DEFINE lines (Values is cleared first).
    void ParseDefines();
    // Replaces every "&&name" whose name is defined; others stay as written.
    void ReplaceReferences();
    // Asks each macro left in Lines once, in order of first use, and puts the
    // answer in place of every use. Without AskValue macros become empty.
    void AskMacros();

    // Empties the lines that begin with "DEFINE" (after blanks): the server
    // would refuse them. Lines stay in place, so line numbers of errors hold.
    void RemoveDefineLines();

    // The three steps in order, as a run does them.
    void Substitute();

    // The value defined for `name` (compared without regard to case); false when none.
    bool FindValue(const std::string& name, std::string& value) const;
};

// Splits a text into lines at LF, CR LF or CR, and joins them back with LF.
std::vector<std::string> SplitSqlLines(const std::string& text);
std::string JoinSqlLines(const std::vector<std::string>& lines);

// The words of a text split as a command line is: words end at characters 1
// to 32, double quotes group characters and are dropped, leading pairs of
// double quotes are skipped.
std::vector<std::string> SplitCommandWords(const std::string& text);

// The distinct macro names ("&name") of a SQL text in order of first use,
// outside string constants, quoted identifiers and comments. "&&" is never a
// macro: it is the reference mark and PostgreSQL's overlap operator.
std::vector<std::string> FindSqlMacros(const std::string& text);

} // namespace tarnwick
