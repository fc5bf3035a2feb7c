/*
 * Runs TSqlRowFetcher against a live database server. Open reads a query's column descriptions and
 * its first rows, and Value reads further rows in blocks only when they are asked for. Close ends
 * a transaction the fetcher started but leaves a caller's own transaction open. Server errors come
 * back as DatabaseException carrying the server's text, including errors that only appear when a
 * later block is read. Cancel, called from another thread, stops a statement that is still
 * running.
 */
#include "sqlconsole/core/SqlRowFetcher.h"

#include "platform/Exception.h"
#include "support/TestConnection.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnwick {
namespace {

// A million rows whose third column is always a null typed as date, so column types and IsNull can
// be checked on a result far larger than any one read.
const char* const kMillion = "select g as n, 'row ' || g as label, null::date as d from generate_series(1, 1000000) g;";

TEST(SqlRowFetcherDb, FirstRowsOfAMillionWithoutFetchingTheRest)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    // With 100 and 4, the checks below expect rows to arrive 100 at a time and never more than 400
    // rows to be held at once.
    TSqlRowFetcher rows(connection, 100, 4);
    rows.Open(kMillion);

    ASSERT_EQ(rows.Columns().size(), 3u);
    EXPECT_EQ(rows.Columns()[0].Name, "n");
    EXPECT_EQ(rows.Columns()[0].TypeName, "integer");
    EXPECT_EQ(rows.Columns()[1].TypeName, "text");
    EXPECT_EQ(rows.Columns()[2].TypeName, "date");
    EXPECT_EQ(rows.Columns()[0].FieldType, ftInteger);

    for (int r = 0; r < 100; ++r)
        ASSERT_EQ(rows.Value(r, 0), std::to_string(r + 1));
    EXPECT_EQ(rows.Value(99, 1), "row 100");
    EXPECT_TRUE(rows.IsNull(0, 2));
    // Reading rows 0 to 99 moved exactly 100 rows, so Open and the loop together read one block
    // and nothing past it.
    EXPECT_EQ(rows.RowsTransferred(), 100);
    EXPECT_FALSE(rows.AtEnd());

    // A jump to the last rows reads only their block, and the rows held stay
    // within the cache however far the view goes.
    EXPECT_EQ(rows.Value(999999, 0), "1000000");
    // Only 100 more rows arrived for row 999999, so the rows in between were skipped rather than
    // read.
    EXPECT_EQ(rows.RowsTransferred(), 200);
    // Touching rows 0, 50, ..., 1950 covers 20 blocks of 100, far more than 400 rows, so the limit
    // below holds only if earlier rows are let go.
    for (long long r = 0; r < 2000; r += 50)
        rows.Value(r, 1);
    EXPECT_LE(rows.CachedRows(), 400u);
    // Row 1000000 is one past the last index (rows run 0 to 999999), so it throws rather than
    // returning an empty value.
    EXPECT_THROW(rows.Value(1000000, 0), Exception);
    // Row 0 still reads correctly after that sweep.
    EXPECT_EQ(rows.Value(0, 0), "1");

    // CountAll reports the full total and leaves the fetcher at its end.
    EXPECT_EQ(rows.CountAll(), 1000000);
    EXPECT_TRUE(rows.AtEnd());
    rows.Close();
    // With no transaction of the caller's, Close leaves the connection outside any transaction.
    EXPECT_FALSE(connection.InTransaction());
}

TEST(SqlRowFetcherDb, ForwardFetchFindsTheEnd)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    // FetchTo asks for more rows than exist, with blocks of 10, and returns the 25 that were
    // there.
    TSqlRowFetcher rows(connection, 10);
    rows.Open("select g from generate_series(1, 25) g");
    EXPECT_EQ(rows.FetchTo(1000), 25);
    EXPECT_TRUE(rows.AtEnd());
    EXPECT_EQ(rows.Value(24, 0), "25");

    // Open on a fetcher that is already open replaces the earlier query; an empty result still
    // reports its one column and is at its end from the start.
    rows.Open("select 1 as a where false");
    EXPECT_EQ(rows.Columns().size(), 1u);
    EXPECT_EQ(rows.KnownRows(), 0);
    EXPECT_TRUE(rows.AtEnd());
    rows.Close();
    EXPECT_FALSE(connection.InTransaction());

    // A transaction of the caller's stays open, and the cursor can be declared again in it.
    connection.StartTransaction();
    // The second Open has to replace the first cursor inside the same transaction of the caller's.
    rows.Open("select 1");
    rows.Open("select 2");
    EXPECT_EQ(rows.Value(0, 0), "2");
    rows.Close();
    // Close ended only what the fetcher owned; the caller's transaction is still open, and the
    // test rolls it back.
    EXPECT_TRUE(connection.InTransaction());
    connection.Rollback();
}

TEST(SqlRowFetcherDb, FailingStatementsGiveTheServersMessage)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TSqlRowFetcher rows(connection);
    // Each text fails at Open: a missing table, an error in the only row, and two statements in
    // one text.
    const std::pair<std::string, std::string> cases[] = {
        {"select * from no_such_table_here", "relation \"no_such_table_here\" does not exist"},
        {"select 1/0", "division by zero"},
        {"select 1; drop table x", "cannot insert multiple commands"},
    };
    for (const auto& [sql, message] : cases) {
        try {
            rows.Open(sql);
            // Reached only if Open did not throw for this case.
            ADD_FAILURE() << sql;
        } catch (const DatabaseException& e) {
            EXPECT_NE(e.message().find(message), std::string::npos) << e.message();
        }
        // Whatever the failure, the fetcher ends up closed and no transaction is left open.
        EXPECT_FALSE(rows.IsOpen());
        EXPECT_FALSE(connection.InTransaction()) << sql;
    }
    // A failure far into the rows comes when its block is read.
    const std::string late = "select 1 / (g - 500) from generate_series(1, 1000) g";
    rows.Open(late);
    try {
        rows.Value(600, 0);
        ADD_FAILURE();
    } catch (const DatabaseException& e) {
        // The message is the statement text, then a CR LF, then the server's text.
        EXPECT_EQ(e.message(), late + "\r\ndivision by zero");
    }
    rows.Close();
    EXPECT_FALSE(connection.InTransaction());
    // The connection still runs statements after the failed fetch.
    EXPECT_EQ(connection.Execute("select 2").Value(0, 0), "2");
}

TEST(SqlRowFetcherDb, CancelStopsALongStatement)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TSqlRowFetcher rows(connection);
    // The worker sets done after Open returns or throws, so the main thread keeps cancelling until
    // then.
    std::atomic<bool> done{false};
    std::string message;
    std::thread run([&] {
        try {
            rows.Open("select pg_sleep(60)");
        } catch (const DatabaseException& e) {
            message = e.message();
        }
        done = true;
    });
    // The cancel may come before the statement reaches the server; repeat it until the run ends.
    while (!done) {
        // Cancel is called from this thread while Open is blocked in the worker.
        rows.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.join();
    EXPECT_NE(message.find("canceling statement due to user request"), std::string::npos) << message;
    // A cancelled Open leaves no transaction behind, and the connection can still be used.
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(connection.Execute("select 3").Value(0, 0), "3");
}

} // namespace
} // namespace tarnwick
