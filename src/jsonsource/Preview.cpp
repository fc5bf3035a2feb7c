/*
 * Runs the command-line preview: name=value arguments become options, a JSON reader is opened with
 * them, and the field names and then each readable record are written as CSV lines to out. A
 * record whose values throw TDataReadError is reported on err with its row number and skipped, and
 * it does not count against the rows limit. Members the reader left unplaced are listed on err
 * after the walk. A failure while parsing or opening ends in one line on err and the result 2.
 */
#include "jsonsource/Preview.h"

#include "jsonsource/JsonReader.h"
#include "platform/Exception.h"

#include <charconv>
#include <limits>
#include <strings.h>

namespace tarnwick {

namespace {

// Defaults used when a key is absent: sublevel 1 and, with INT_MAX rows, no row limit.
struct TPreviewOptions {
    std::string File;
    std::string DataItem;
    int Sublevel = 1;
    std::string RecordOn;
    int Rows = std::numeric_limits<int>::max();
};

// Accepts only a complete decimal int of at least `least`: "3x", " 3" and out-of-range text all
// throw, and with least 1 "sublevel=0" throws while "rows=0" passes.
int ParseCount(const std::string& name, const std::string& text, int least) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || value < least)
        throw Exception("Invalid " + name + ": " + text);
    return value;
}

// Names match without regard to case, arguments without '=' and unknown names are ignored, and a
// repeated name keeps its last value; only the first '=' splits, so "dataitem=a=b" gives "a=b".
TPreviewOptions ParseArguments(const std::vector<std::string>& args) {
    TPreviewOptions options;
    for (const std::string& arg : args) {
        const std::size_t equals = arg.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = arg.substr(0, equals);
        const std::string value = arg.substr(equals + 1);
        auto is = [&](const char* key) { return strcasecmp(name.c_str(), key) == 0; };
        if (is("preview"))
            options.File = value;
        else if (is("dataitem"))
            options.DataItem = value;
        else if (is("sublevel"))
            options.Sublevel = ParseCount("sublevel", value, 1);
        else if (is("recordon"))
            options.RecordOn = value;
        else if (is("rows"))
            options.Rows = ParseCount("rows", value, 0);
    }
    if (options.File.empty())
        throw Exception("No file to preview: preview=FILE");
    return options;
}

// Turns CR and LF into spaces so each reported error stays on one line of err.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// The caller's line buffer is reused for every row and cleared first; each line ends in CRLF.
void WriteCsvLine(std::ostream& out, const std::vector<std::string>& fields, std::string& line) {
    line.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += ',';
        AppendCsvField(line, fields[i]);
    }
    line += "\r\n";
    out << line;
}

} // namespace

// For example a"b,c is written as "a""b,c"; text without a comma, quote, CR or LF, including empty
// text, is copied as it is.
void AppendCsvField(std::string& line, const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        line += value;
        return;
    }
    line += '"';
    for (char c : value) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const TPreviewOptions options = ParseArguments(args);
        TJsonReader reader;
        reader.SetFileName(options.File);
        reader.DataItem = options.DataItem;
        reader.Sublevel = options.Sublevel;
        reader.RecordOn = options.RecordOn;
        reader.Open();
        const int count = reader.GetFieldCount();
        std::vector<std::string> fields;
        std::string line;
        for (int i = 0; i < count; ++i)
            fields.push_back(reader.GetFieldName(i));
        // Without fields there is no header, and later rows write nothing but still count as
        // shown.
        if (count > 0)
            WriteCsvLine(out, fields, line);
        bool rowsFailed = false;
        // A continue from a failed row still runs reader.Next() in the loop's increment; shown
        // counts only rows that were written, so rows=N asks for N good rows.
        for (int shown = 0; shown < options.Rows && reader.HasNext(); reader.Next()) {
            try {
                for (int i = 0; i < count; ++i)
                    fields[static_cast<std::size_t>(i)] = reader.GetFieldValue(i);
            } catch (const TDataReadError& e) {
                // GetRowNo is read before Next moves on, so it names the failed record.
                err << "Row " << reader.GetRowNo() << ": " << OneLine(e.message()) << "\n";
                rowsFailed = true;
                continue;
            }
            if (count > 0)
                WriteCsvLine(out, fields, line);
            ++shown;
        }
        // Read only after all rows have been walked, once the reader has gone through them.
        if (!reader.UnplacedMembers().empty()) {
            err << "Members without a column, not shown:";
            for (const std::string& name : reader.UnplacedMembers())
                err << " " << name;
            err << "\n";
        }
        reader.Close();
        out.flush();
        // As a run would: records that cannot be read make it partly done.
        return rowsFailed ? 1 : 0;
    } catch (const Exception& e) {
        // Either kind of failure falls through to the shared return of 2.
        err << OneLine(e.message()) << "\n";
    } catch (const std::exception& e) {
        err << OneLine(e.what()) << "\n";
    }
    return 2;
}

} // namespace tarnwick
