// Every date format against the real server: a sample in the format's notation,
// prepared by PrepareValue, converted by to_timestamp with ToSqlFormat's template.
#include "valueparse/DateFormatParser.h"

#include "support/TestServer.h"

#include "platform/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <regex>
#include <map>
#include <memory>
#include <set>

namespace tarnwick {
namespace {

// One row of kSamples: a format as the detector names it, a raw value in that notation, and the
// text the server should print for it. The expected text follows the to_char pattern in convert,
// so it always has six fractional digits. It is in UTC only because SetUp sets the session zone.
struct Sample {
    const char* format;   // the detector's name
    // Raw text, before PrepareValue. It may hold things the server's template cannot take as
    // written, such as an offset the choice drops, a serial number or an ISODate wrapper.
    const char* value;
    const char* expected;   // as the server prints it in UTC: yyyy-mm-dd hh24:mi:ss.us
};

constexpr const char* kTimeOnly = "0001-01-01";   // to_timestamp's date for a time of day

// Several names share one choice after ToTargetFormat, so one choice can be reached by more than
// one row; the first test only needs each choice reached once. The expected texts show the rules
// the conversion keeps. Digits past the sixth are cut, not rounded: ".123456789" expects
// ".123456", where rounding would give ".123457". With ftTimeStamp an offset is dropped, not
// applied, so "10:20:30+02:00" still expects 10:20:30.
const Sample kSamples[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "10/Oct/2000:13:55:36 -0700", "2000-10-10 13:55:36.000000"},
    {"mon dd yyyy hh:miAM", "May 06 2021 10:20PM", "2021-05-06 22:20:00.000000"},
    {"mm/dd/yyyy", "05/06/2021", "2021-05-06 00:00:00.000000"},
    {"yyyy.mm.dd", "2021.05.06", "2021-05-06 00:00:00.000000"},
    {"dd/mm/yyyy", "06/05/2021", "2021-05-06 00:00:00.000000"},
    {"dd.mm.yyyy", "06.05.2021", "2021-05-06 00:00:00.000000"},
    {"dd-mm-yyyy", "06-05-2021", "2021-05-06 00:00:00.000000"},
    {"dd mon yyyy", "06 May 2021", "2021-05-06 00:00:00.000000"},
    {"mon dd, yyyy", "May 06, 2021", "2021-05-06 00:00:00.000000"},
    {"hh24:mi:ss", "10:20:30", "0001-01-01 10:20:30.000000"},
    {"mon dd yyyy hh:mi:ss:fffAM", "May 06 2021 10:20:30:123PM", "2021-05-06 22:20:30.123000"},
    {"mm-dd-yyyy", "05-06-2021", "2021-05-06 00:00:00.000000"},
    {"yyyy/mm/dd", "2021/05/06", "2021-05-06 00:00:00.000000"},
    {"yyyymmdd", "20210506", "2021-05-06 00:00:00.000000"},
    {"yyyymmddhh24miss", "20210506102030", "2021-05-06 10:20:30.000000"},
    {"dd mon yyyy hh24:mi:ss:fff", "06 May 2021 10:20:30:123", "2021-05-06 10:20:30.123000"},
    {"hh24:mi:ss:fff", "10:20:30:123", "0001-01-01 10:20:30.123000"},
    {"hh24:mi:ss AM", "10:20:30 PM", "0001-01-01 22:20:30.000000"},
    {"yyyy-mm-dd hh24:mi:ss", "2021-05-06 10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-dd hh24:mi", "2021-05-06 10:20", "2021-05-06 10:20:00.000000"},
    {"yyyymmdd hh24:mi:ss", "20210506 10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2021-05-06 10:20:30.1", "2021-05-06 10:20:30.100000"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2021-05-06 10:20:30.12", "2021-05-06 10:20:30.120000"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2021-05-06 10:20:30.123", "2021-05-06 10:20:30.123000"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2021-05-06T10:20:30.123", "2021-05-06 10:20:30.123000"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2021.05.06 10:20:30.123", "2021-05-06 10:20:30.123000"},
    {"yyyy mm dd hh24:mi:ss", "2021 05 06 10:20:30", "2021-05-06 10:20:30.000000"},
    {"mm/dd/yy", "05/06/21", "2021-05-06 00:00:00.000000"},
    {"yy.mm.dd", "21.05.06", "2021-05-06 00:00:00.000000"},
    {"dd/mm/yy", "06/05/21", "2021-05-06 00:00:00.000000"},
    {"dd.mm.yy", "06.05.21", "2021-05-06 00:00:00.000000"},
    {"dd-mm-yy", "06-05-21", "2021-05-06 00:00:00.000000"},
    {"dd mon yy", "06 May 21", "2021-05-06 00:00:00.000000"},
    {"mon dd, yy", "May 06, 21", "2021-05-06 00:00:00.000000"},
    {"mm-dd-yy", "05-06-21", "2021-05-06 00:00:00.000000"},
    {"yy/mm/dd", "21/05/06", "2021-05-06 00:00:00.000000"},
    {"yymmdd", "210506", "2021-05-06 00:00:00.000000"},
    {"yyyymm", "202105", "2021-05-01 00:00:00.000000"},
    {"yyyy-mm", "2021-05", "2021-05-01 00:00:00.000000"},
    {"mm/dd/yy hh:mi:ss AM", "05/06/21 10:20:30 PM", "2021-05-06 22:20:30.000000"},
    {"yyyy-mm-dd", "2021-05-06", "2021-05-06 00:00:00.000000"},
    {"dd/mm/yyyy hh24:mi:ss", "06/05/2021 10:20:30", "2021-05-06 10:20:30.000000"},
    {"mm.dd.yyyy hh24.mi.ss", "05.06.2021 10.20.30", "2021-05-06 10:20:30.000000"},
    {"yyyy/mm/dd hh24:mi", "2021/05/06 10:20", "2021-05-06 10:20:00.000000"},
    {"dd/mm/yyyy hh24:mi", "06/05/2021 10:20", "2021-05-06 10:20:00.000000"},
    {"dd-mon-yy", "06-May-21", "2021-05-06 00:00:00.000000"},
    {"yyyy/mm/dd AM hh:mi:ss", "2021/05/06 PM 10:20:30", "2021-05-06 22:20:30.000000"},
    {"yyyy-mm-dd AM hh:mi:ss", "2021-05-06 PM 10:20:30", "2021-05-06 22:20:30.000000"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-05-06-10.20.30.123456", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2021-05-06 10:20:30.123456", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2021-05-06 10:20:30.1234567", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-05-06 10:20:30.123456789", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2021-05-06 10:20:30.1234567 +02:00", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2021-05-06 10:20:30.123456+02:00", "2021-05-06 10:20:30.123456"},
    {"dy, dd mon yyyy", "Thu, 06 May 2021", "2021-05-06 00:00:00.000000"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Thu, 06 May 2021 10:20:30 +0000", "2021-05-06 10:20:30.000000"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Thu May 06 2021 10:20:30 GMT+0200", "2021-05-06 10:20:30.000000"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Thu May 06 10:20:30 +0000 2021", "2021-05-06 10:20:30.000000"},
    {"ISODate", "ISODate(\"2021-05-06T10:20:30.123Z\")", "2021-05-06 10:20:30.123000"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2021-05-06 10:20:30+02:00", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2021-05-06 10:20:30Z", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2021-05-06T10:20:30Z", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2021-05-06T10:20:30.123Z", "2021-05-06 10:20:30.123000"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2021-05-06T10:20:30.123456Z", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2021-05-06T10:20:30.123456", "2021-05-06 10:20:30.123456"},
    {"yyyy-mm-ddThh24:mi:ss", "2021-05-06T10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2021-05-06T10:20:30+02:00", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2021-05-06T10:20:30.123+02:00", "2021-05-06 10:20:30.123000"},
    {"dd.mm.yyyy.", "06.05.2021.", "2021-05-06 00:00:00.000000"},
    {"dd.mm.yyyy. hh24:mi:ss", "06.05.2021. 10:20:30", "2021-05-06 10:20:30.000000"},
    {"dd.mm.yyyy hh24:mi:ss", "06.05.2021 10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy/mm/dd hh24:mi:ss", "2021/05/06 10:20:30", "2021-05-06 10:20:30.000000"},
    {"mm/dd/yy hh24:mi:ss", "05/06/21 10:20:30", "2021-05-06 10:20:30.000000"},
    {"dd-mm-yy hh24:mi", "06-05-21 10:20", "2021-05-06 10:20:00.000000"},
    {"mm/dd/yyyy hh:mi:ss AM", "05/06/2021 10:20:30 PM", "2021-05-06 22:20:30.000000"},
    {"dd/mm/yyyy hh:mi:ss AM", "06/05/2021 10:20:30 PM", "2021-05-06 22:20:30.000000"},
    {"mm/dd/yy hh:mi AM", "05/06/21 10:20 PM", "2021-05-06 22:20:00.000000"},
    {"dd/mm/yyyy hh24.mi", "06/05/2021 10.20", "2021-05-06 10:20:00.000000"},
    {"yyyy_mm_dd_hh24:mi:ss", "2021_05_06_10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy_mm_dd hh24:mi:ss", "2021_05_06 10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy_mm_dd hh24_mi_ss", "2021_05_06 10_20_30", "2021-05-06 10:20:30.000000"},
    {"yyyy:mm:dd", "2021:05:06", "2021-05-06 00:00:00.000000"},
    {"yyyy:mm:dd hh24:mi:ss", "2021:05:06 10:20:30", "2021-05-06 10:20:30.000000"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2021:05:06 10:20:30+02:00", "2021-05-06 10:20:30.000000"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2021-05-06 10:20:30 UTC", "2021-05-06 10:20:30.000000"},
    {"Excel Time", "0.25", "0001-01-01 06:00:00.000000"},
    {"Excel Date", "44322", "2021-05-06 00:00:00.000000"},
    {"Excel DateTime", "44322.5", "2021-05-06 12:00:00.000000"},
};

// Deleter for unique_ptr, so the connection is closed with PQfinish on every path out, including a
// fatal assertion that returns early.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
// Same for results: PQclear runs when the owning unique_ptr leaves scope, also after the early
// return in query.
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};

class DateFormatDb : public ::testing::Test {
protected:
    // Each test gets its own connection, opened here and closed when the fixture's connection_ is
    // destroyed. A fatal assertion in SetUp stops the test before its body runs, so no body works
    // with a failed connection.
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        connection_.reset(PQconnectdb(""));
        ASSERT_EQ(PQstatus(connection_.get()), CONNECTION_OK) << PQerrorMessage(connection_.get());
        // The session zone must be UTC before any conversion. to_char prints timestamptz values in
        // the session zone, so the expected texts depend on it, as does the single instant
        // 08:20:30 that TimeZoneColumnsApplyTheOffset expects for every offset.
        std::unique_ptr<PGresult, ResultCloser> set(PQexec(connection_.get(), "SET TIME ZONE 'UTC'"));
        ASSERT_EQ(PQresultStatus(set.get()), PGRES_COMMAND_OK);
    }

    // to_timestamp(value, template) as text in UTC, or the server's error.
    std::string convert(const std::string& value, const std::string& templ)
    {
        // to_timestamp gives a timestamptz. With the session in UTC, a template without a zone
        // field reads the text as UTC, so the printed wall time is the text's own. US prints six
        // digits, matching the expected ".000000" endings.
        return query("SELECT to_char(to_timestamp($1, $2), 'YYYY-MM-DD HH24:MI:SS.US')", {value, templ});
    }

    // The first value of a one-row query with text parameters, or the server's error.
    std::string query(const char* sql, const std::vector<std::string>& values)
    {
        // The pointers refer into values, which the caller keeps alive for the whole call, so they
        // stay valid through PQexecParams.
        std::vector<const char*> params;
        for (const std::string& v : values)
            params.push_back(v.c_str());
        // A null type array lets the server infer each parameter's type. Null lengths and formats
        // send every parameter as text, and the final 0 asks for text results, so PQgetvalue gives
        // printable text.
        std::unique_ptr<PGresult, ResultCloser> result(PQexecParams(connection_.get(), sql, static_cast<int>(params.size()),
                                                                    nullptr, params.data(), nullptr, nullptr, 0));
        // A failure comes back as a string rather than an assertion. EXPECT_EQ in the callers then
        // prints the server's message next to the expected text, and the loop goes on with the
        // next sample.
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            return std::string("error: ") + PQresultErrorMessage(result.get());
        // Row 0, column 0 is read without checking the row count; every statement used here
        // selects one expression with no FROM, so it yields one row.
        return PQgetvalue(result.get(), 0, 0);
    }

    std::unique_ptr<PGconn, ConnectionCloser> connection_;
    // Only the designators are set. englishLocale is static, so using it in this initializer needs
    // no fixture state.
    TPostgresDateFormatParser parser_{englishLocale()};

    static platform::LocaleSettings englishLocale()
    {
        platform::LocaleSettings s;
        s.amDesignator = "AM";
        s.pmDesignator = "PM";
        return s;
    }
};

// Each sample runs the same path a load does: name to choice, raw value to prepared text, choice
// to SQL template, then the server's conversion.
TEST_F(DateFormatDb, EveryChoiceConvertsItsSampleThroughToTimestamp)
{
    std::set<std::string> covered;
    for (const Sample& sample : kSamples) {
        // Different detector names may give the same choice (the fraction spellings, for one),
        // which is why covered is a set.
        const std::string choice = parser_.ToTargetFormat(sample.format);
        covered.insert(choice);
        // PrepareValue rewrites the raw sample so the template can read it, for example turning a
        // serial into a date text or removing an offset the template has no field for.
        const std::string prepared = parser_.PrepareValue(sample.value, choice, ftTimeStamp);
        // The template comes from the same choice and field type as the prepared text, so the two
        // halves must agree for the server to read the value.
        const std::string templ = parser_.ToSqlFormat(choice, ftTimeStamp);
        // The message shows the prepared text and the template, so a failure tells whether
        // PrepareValue or ToSqlFormat produced the wrong half.
        EXPECT_EQ(convert(prepared, templ), sample.expected)
            << sample.format << ": '" << prepared << "' with '" << templ << "'";
    }
    // This second pass is the coverage check: a choice with no sample would never be tried against
    // the server. kAutoDetect is left out of it.
    for (const std::string& choice : parser_.FormatChoices()) {
        if (choice != kAutoDetect) {
            EXPECT_TRUE(covered.count(choice)) << "no sample for " << choice;
        }
    }
}

TEST_F(DateFormatDb, DetectPerRecordConvertsEachValueByItsOwnNotation)
{
    // One template serves every value. PrepareValue detects each value's own format and rewrites
    // it: "13/04/2021" is read day first because 13 cannot be a month, and the serial "44322.5" is
    // read as a spreadsheet value whose .5 gives noon.
    const std::string templ = parser_.ToSqlFormat(kDetectPerRecord, ftTimeStamp);
    const std::pair<const char*, const char*> cases[] = {
        {"13/04/2021", "2021-04-13 00:00:00.000000"},
        {"2021-05-06T10:20:30.123456Z", "2021-05-06 10:20:30.123456"},
        {"May 06 2021 10:20PM", "2021-05-06 22:20:00.000000"},
        {"44322.5", "2021-05-06 12:00:00.000000"},
        {"Thu May 06 10:20:30 +0000 2021", "2021-05-06 10:20:30.000000"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(convert(parser_.PrepareValue(value, kDetectPerRecord, ftTimeStamp), templ), expected) << value;
}

TEST_F(DateFormatDb, TimeZoneColumnsApplyTheOffset)
{
    // Every value names the same instant under a different offset. 10:20:30+02:00 is two hours
    // less, 12:20:30 GMT+0400 four less, 03:20:30 -0500 five more, and 13:50:30 +0530 five and a
    // half less. The Z and UTC rows are already at 08:20:30, so all should print 08:20:30 in the
    // UTC session.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-dd hh24:mi:ssTZR", "2021-05-06 10:20:30+02:00"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Thu May 06 2021 12:20:30 GMT+0400"},
        {"dy mon dd hh24:mi:ss TZR yyyy", "Thu May 06 03:20:30 -0500 2021"},
        {"yyyy-mm-ddThh24:mi:ssZ", "2021-05-06T08:20:30Z"},
        {"yyyy-mm-dd hh24:mi:ss UTC", "2021-05-06 08:20:30 UTC"},
        {"dd/mon/yyyy:hh24:mi:ss TZR", "06/May/2021:13:50:30 +0530"},
    };
    for (const auto& [format, value] : cases) {
        const std::string choice = parser_.ToTargetFormat(format);
        // With ftTimeStampOffset the offset must reach the server. This differs from the
        // ftTimeStamp samples above, where the offset is dropped and the wall time kept.
        const std::string prepared = parser_.PrepareValue(value, choice, ftTimeStampOffset);
        EXPECT_EQ(convert(prepared, parser_.ToSqlFormat(choice, ftTimeStampOffset)), "2021-05-06 08:20:30.000000")
            << format << ": " << prepared;
    }
}

// RFC 3339 texts from a public test suite: each one the detector reads comes out
// as the same instant the server's own input gives; impossible dates and a zone
// name in the place of a designator are refused.
TEST_F(DateFormatDb, PublicDateTimeSamplesReadAsTheServerReadsThem)
{
    // An unreadable or empty file fails here at once instead of reaching the loop with nothing to
    // check.
    const std::string json = test::readFile(TARNWICK_TEST_DATA "/valueparse/draft2020-12-date-time.json");
    ASSERT_FALSE(json.empty());
    // Captures the text of each "data" entry that holds no quote or backslash, so escaped strings
    // are not matched.
    const std::regex data(R"re("data": "([^"\\]*)")re");
    const std::set<std::string> mustRefuse = {"1990-02-31T15:59:59.123-08:00", "1990-12-31T24:00:00Z",
                                              "1990-12-31T15:60:00Z", "1990-12-31T15:59:59-24:00",
                                              "06/19/1963 08:30:06 PST"};
    // read counts the values PrepareValue accepted; refused keeps the ones it threw on, which are
    // checked against mustRefuse at the end.
    int read = 0;
    std::set<std::string> refused;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), data); it != std::sregex_iterator(); ++it) {
        const std::string value = (*it)[1];
        std::string prepared;
        try {
            // An Exception means no format reads the value; an exception of any other type escapes
            // and fails the test.
            prepared = parser_.PrepareValue(value, kDetectPerRecord, ftTimeStampOffset);
        } catch (const Exception&) {
            refused.insert(value);
            continue;
        }
        ++read;
        // The reference is the server's own timestamptz input of the untouched value. Both sides
        // print in the UTC session, so a wrong offset or a wrong fraction shows up as a different
        // text.
        const char* sql = "SELECT to_char($1::timestamptz, 'YYYY-MM-DD HH24:MI:SS.US')";
        EXPECT_EQ(query(sql, {prepared}), query(sql, {value})) << value;
    }
    // A lower bound, so a regex that matches nothing or a detector that refuses everything cannot
    // pass with no comparisons made.
    EXPECT_GE(read, 6);
    // Each of these must have thrown; a value PrepareValue accepted is missing from refused and
    // fails here.
    for (const std::string& value : mustRefuse)
        EXPECT_TRUE(refused.count(value)) << value;
}

} // namespace
} // namespace tarnwick
