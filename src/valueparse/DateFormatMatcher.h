#pragma once
// Date format matchers: give the field-mapping page a detected format for each
// destination date field and the list of choices.
#include "valueparse/DateFormatParser.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class TDateFormatMatcher {
public:
    virtual ~TDateFormatMatcher() = default;
    virtual TDateFormatParser* GetParser() const { return nullptr; }
    virtual std::string DetectFormat(std::size_t column, const TSampleRows& rows);
    virtual bool IsEnabled() const { return false; }
    virtual bool IsDateField(const std::string& /*fieldName*/) const { return false; }
};

// For a destination table: the table description's parser and date-time test.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
    // Both borrowed from the table description, which outlives the matcher.
    TTableDateFormatMatcher(TDateFormatParser* parser, std::function<bool(const std::string&)> isDateTimeField)
        : Parser_(parser), IsDateTimeField_(std::move(isDateTimeField)) {}
    TDateFormatParser* GetParser() const override { return Parser_; }
    bool IsEnabled() const override { return true; }
    bool IsDateField(const std::string& fieldName) const override { return IsDateTimeField_ && IsDateTimeField_(fieldName); }

private:
    TDateFormatParser* Parser_;
    std::function<bool(const std::string&)> IsDateTimeField_;
};

// For file exports: every field may hold dates; spreadsheet numbers, "yyyymm"
// and undetectable columns propose no format.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
    explicit TFileDateFormatMatcher(TDateFormatParser* parser) : Parser_(parser) {}
    TDateFormatParser* GetParser() const override { return Parser_; }
    std::string DetectFormat(std::size_t column, const TSampleRows& rows) override;
    bool IsEnabled() const override { return true; }
    bool IsDateField(const std::string&) const override { return true; }

private:
    TDateFormatParser* Parser_;
};

// Empty unless the matcher is enabled, has a parser and the field holds dates.
std::string MatchFieldFormat(TDateFormatMatcher& matcher, const std::string& fieldName, std::size_t column,
                             const TSampleRows& rows);
// The parser's choices, or none without a parser.
std::vector<std::string> GetFormatChoices(const TDateFormatMatcher& matcher);

} // namespace tarnwick
