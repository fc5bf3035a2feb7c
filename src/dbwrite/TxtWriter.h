#pragma once
// Delimited text: one line per record, values quoted with the quote character
// doubled inside, line breaks removed, lines ended by "\r\n".
#include "dbwrite/FileWriter.h"

namespace tarnwick {

class TTxtWriter : public TFlatFileWriter {
public:
    std::string Delimiter = ",";
    std::string QuoteChar = "\"";
    bool QuoteAll = true;           // false: values of numeric source fields go unquoted
    bool RemoveLineBreaks = true;   // carriage returns become blanks, line feeds go
    bool WriteHeader = false;
    bool TrailingDelimiter = false;

    // Opens the file, then writes the header line when asked.
    void BeforeWork() override;
    void StartRecord() override { Line.clear(); }
    void SetValue(int fieldIndex, const std::string& value) override;
    void Write() override;
    // The line of the record built so far, without its line end.
    const std::string& CurrentLine() const { return Line; }

private:
    void AppendQuoted(const std::string& value);
    std::string Line;
};

} // namespace tarnwick
