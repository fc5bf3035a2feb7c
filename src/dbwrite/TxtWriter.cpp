/*
 * Each record is built as one line in Line. BeforeWork opens the file and, when WriteHeader is
 * set, writes the quoted field names. StartRecord clears Line, SetValue appends each value with
 * its delimiter, and Write sends the line with "\r\n".
 */
#include "dbwrite/TxtWriter.h"

namespace tarnwick {

void TTxtWriter::BeforeWork()
{
    OpenFile();
    if (!WriteHeader)
        return;
    Line.clear();
    for (std::size_t i = 0; i < FieldNames_.size(); ++i) {
        if (i > 0)
            Line += Delimiter;
        AppendQuoted(FieldNames_[i]);
    }
    WriteText(Line + "\r\n");
    Line.clear();
}

void TTxtWriter::AppendQuoted(const std::string& value)
{
    Line += QuoteChar;
    for (const char c : value) {
        if (RemoveLineBreaks && c == '\n')
            continue;
        if (RemoveLineBreaks && c == '\r') {
            Line.push_back(' ');
            continue;
        }
        // Only the first character of QuoteChar is matched and doubled. For example, a"b becomes
        // "a""b" with the default quote.
        if (!QuoteChar.empty() && c == QuoteChar[0])
            Line += QuoteChar;
        Line.push_back(c);
    }
    Line += QuoteChar;
}

void TTxtWriter::SetValue(int fieldIndex, const std::string& value)
{
    const auto index = static_cast<std::size_t>(fieldIndex);
    const bool numeric = index < SourceFieldTypes_.size() && IsNumericFieldType(SourceFieldTypes_[index]);
    if (QuoteAll || !numeric) {
        AppendQuoted(value);
    } else {
        for (const char c : value) {
            if (!(RemoveLineBreaks && (c == '\r' || c == '\n')))
                Line.push_back(c);
        }
    }
    // The last field gets no delimiter unless TrailingDelimiter is set, so three fields give a,b,c
    // rather than a,b,c,
    if (fieldIndex + 1 < GetFieldCount() || TrailingDelimiter)
        Line += Delimiter;
}

void TTxtWriter::Write() { WriteText(Line + "\r\n"); }

} // namespace tarnwick
