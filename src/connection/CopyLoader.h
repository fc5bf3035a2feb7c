#pragma once
// Bulk loading through COPY ... FROM STDIN in text format. Values are streamed
// into a buffer and sent in large pieces; a NULL is sent as \N, so an empty text
// and a NULL stay different. A loader destroyed before Finish aborts the COPY,
// and the server then keeps none of its rows.
//
// Order: Begin, then per row AddValue/AddNull for every column and EndRow, then
// Finish. No other statement may run on the connection in between.
#include "connection/Connection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Appends a value in COPY text form: backslash, tab, line feed and carriage
// return escaped. A NUL byte stays as it is; the loader refuses to send it.
// Whether the value holds one.
bool AppendCopyText(std::string& out, std::string_view value);
// The values of one row in COPY text form (without its line feed); no value for \N.
std::vector<std::optional<std::string>> SplitCopyRow(std::string_view row);

class TCopyLoader {
public:
    // Names are plain (unquoted); the loader quotes them. An empty schema means
    // the search path decides.
    TCopyLoader(TConnection& connection, std::string schema, std::string table, std::vector<std::string> columns);
    TCopyLoader(const TCopyLoader&) = delete;
    TCopyLoader& operator=(const TCopyLoader&) = delete;
    ~TCopyLoader();

    const std::string& Statement() const { return statement_; }
    void Begin();
    void AddValue(std::string_view text);
    void AddNull();
    // Fails when the row has not one value per column.
    void EndRow();
    // Whole rows already in COPY text form, each ending with a line feed.
    // Fails, sending nothing, when they hold a NUL byte.
    void AddRows(std::string_view rows);
    // Sends the rest and ends the COPY; the number of rows the server stored.
    long long Finish();
    // Ends the COPY so that the server discards every row sent.
    void Abort(const std::string& reason);

private:
    void StartValue();
    void Flush();
    void Send(const char* data, std::size_t size);

    TConnection& connection_;
    std::size_t columnCount_;
    std::string statement_;
    std::string buffer_;
    std::size_t valuesInRow_ = 0;
    bool active_ = false;
};

} // namespace tarnwick
