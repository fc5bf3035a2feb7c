#pragma once
// The command-line preview: what a JSON file gives before it is loaded.
//   preview=FILE [dataitem=PATH] [sublevel=N] [recordon=NAME] [rows=N]
// prints the column names and then the rows as CSV (RFC 4180, UTF-8, CRLF) to
// `out`. Needs no database. Returns 0, or 2 with a one-line error on `err`
// when the arguments or the file cannot be read. A record that cannot be read
// is reported on `err` ("Row N: reason") and left out of the CSV, and makes
// the result 1, as a run with rejected records ends; left out as well are
// members that first occur after the records the columns were taken from.
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote,
// CR or LF, with its quotes doubled.
void AppendCsvField(std::string& line, const std::string& value);

} // namespace tarnwick
