/*
 * Tests against a live PostgreSQL server: opening and closing connections, error details, bound
 * parameters, transactions, multi-statement scripts, COPY loading, cancellation and sessions ended
 * by the server. Each test starts with TARNWICK_REQUIRE_SERVER and opens its own connection.
 * Tables are created as temp tables, so they belong to that session alone. Results are read back
 * as text through TResult.Value, with IsNull used where NULL must be told apart from an empty
 * string.
 */
#include "connection/Connection.h"
#include "connection/CopyLoader.h"
#include "connection/Query.h"
#include "connection/Script.h"
#include "connection/Transaction.h"
#include "platform/Exception.h"
#include "support/TestConnection.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnwick {
namespace {

// The table name is pasted into the SQL; the callers pass only the tests' own table names. The
// first cell is read as text and converted with stoll.
long long Count(TConnection& connection, const std::string& table)
{
    return std::stoll(connection.Execute("select count(*) from " + table).Value(0, 0));
}

TEST(ConnectionDb, OpensReportsVersionAndCloses)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.ProviderName(), "PostgreSQL");
    EXPECT_FALSE(connection.ServerVersion().empty());
    TConnection moved = std::move(connection);
    // Moving leaves the source object closed, not sharing the session.
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    try {
        moved.ServerVersion();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Connection is not connected");
    }
}

TEST(ConnectionDb, ServerErrorCarriesStatementMessageAndState)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    const std::string sql = "select * from conn_no_such_table";
    try {
        connection.Execute(sql);
        FAIL();
    } catch (const DatabaseException& e) {
        // The message is the statement, "\r\n", then the server text. 42P01 is PostgreSQL's
        // undefined-table state.
        EXPECT_EQ(e.message(), sql + "\r\nrelation \"conn_no_such_table\" does not exist");
        EXPECT_EQ(e.statement(), sql);
        EXPECT_EQ(e.sqlState(), "42P01");
        EXPECT_FALSE(e.connectionLost());
    }
}

TEST(ConnectionDb, EmptyFieldsComeFromTheLibpqEnvironment)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection;   // PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE fill everything
    connection.Open();
    EXPECT_EQ(connection.Execute("select current_user").Value(0, 0), test::serverSettings().user);
}

TEST(ConnectionDb, TextIsUtf8WhateverTheUnicodeOptionSays)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    // Turning the option off must not change the client encoding. The later lookup with
    // "useunicode" shows that option names ignore case.
    connection.SetProviderOption("UseUnicode", "False");
    connection.Open();
    EXPECT_EQ(connection.ProviderOption("useunicode"), "False");
    EXPECT_EQ(connection.Execute("show client_encoding").Value(0, 0), "UTF8");
    TQuery query(connection, "select :t::text, length(:t::text)");
    query.SetParam("t", "Grüße € 是");
    const TResult result = query.Execute();
    EXPECT_EQ(result.Value(0, 0), "Grüße € 是");
    // length counts characters, not bytes: G, r, ü, ß, e, space, €, space and 是 make 9.
    EXPECT_EQ(result.Value(0, 1), "9");
}

TEST(ConnectionDb, NamedParametersAreBoundNotPasted)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    connection.Execute("create temp table conn_params (id bigint, name text, price numeric(30,10))");
    TQuery insert(connection, "insert into conn_params values (:id, :name, :price::numeric)");
    insert.Prepare();
    // If this text comes back unchanged and the table still exists, the value was bound rather
    // than spliced into the SQL.
    const std::string hostile = "O'Brien'); drop table conn_params; --";
    // 9223372036854775807 is the largest bigint value, so it must pass without being narrowed.
    insert.SetParam("id", "9223372036854775807");
    insert.SetParam("NAME", hostile);
    insert.SetParam("price", "12345678901234567890.0123456789");
    EXPECT_EQ(insert.ExecSQL(), 1);
    // Clears the first row's values before the second row is bound, and "name" is then set to NULL
    // explicitly.
    insert.ClearParams();
    insert.SetParam("id", "2");
    insert.SetParamNull("name");
    insert.SetParam("price", "0.5");
    EXPECT_EQ(insert.ExecSQL(), 1);

    TQuery select(connection, "select id, name, price, name is null as n from conn_params where id >= :min order by id");
    select.SetParam("min", "0");
    const TResult rows = select.Execute();
    ASSERT_EQ(rows.RowCount(), 2);
    // Ordered by id, row 0 is id 2. Its NULL name reads as "", so IsNull is what tells it apart.
    EXPECT_EQ(rows.Value(0, "name"), "");
    EXPECT_TRUE(rows.IsNull(0, 1));
    EXPECT_EQ(rows.Value(1, "ID"), "9223372036854775807");
    EXPECT_EQ(rows.Value(1, "name"), hostile);
    EXPECT_EQ(rows.Value(1, "price"), "12345678901234567890.0123456789");
    // bigint maps to ftLargeint, text to ftMemo, numeric to ftBCD and boolean to ftBoolean.
    EXPECT_EQ(rows.FieldType(0), ftLargeint);
    EXPECT_EQ(rows.FieldType(1), ftMemo);
    EXPECT_EQ(rows.FieldType(2), ftBCD);
    EXPECT_EQ(rows.FieldType(3), ftBoolean);
}

TEST(ConnectionDb, MisusedParametersFailLoudly)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TQuery query(connection, "select :a::text, :b::text");
    query.SetParam("a", "x");
    // Both an unknown name and a value containing a NUL byte are refused when set, not when
    // executed.
    EXPECT_THROW(query.SetParam("c", "x"), Exception);
    EXPECT_THROW(query.SetParam("a", std::string("x\0y", 3)), Exception);
    try {
        query.Execute();   // :b never set: no silent NULL
        FAIL();
    } catch (const Exception& e) {
        // rfind(..., 0) == 0 checks that the message starts with this text.
        EXPECT_EQ(e.message().rfind("Parameter 'b' has no value", 0), 0u);
    }
}

TEST(ConnectionDb, UnfinishedTransactionRollsBack)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    connection.Execute("create temp table conn_tx (v int)");
    {
        // Leaving the scope without Commit must roll back the insert and end the transaction.
        TTransaction tx(connection);
        connection.Execute("insert into conn_tx values (1)");
        EXPECT_TRUE(connection.InTransaction());
    }
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(Count(connection, "conn_tx"), 0);
    {
        TTransaction tx(connection);
        connection.Execute("insert into conn_tx values (2)");
        tx.Commit();
    }
    EXPECT_EQ(Count(connection, "conn_tx"), 1);
}

TEST(ConnectionDb, ScriptRunsStatementsAndStopsAtTheFirstError)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TScript script(connection);
    // Semicolons inside quotes, inside dollar quotes and inside comments must not split
    // statements. The comment line stays with the select, so there are 3 statements, and the
    // insert affects 2 rows.
    script.SQL = "create temp table conn_script (v text);\n"
                 "insert into conn_script values ('a;b'), ($$c;d$$);\n"
                 "-- a comment; with a semicolon\n"
                 "select count(*) from conn_script;";
    script.Execute();
    ASSERT_EQ(script.Statements().size(), 3u);
    EXPECT_EQ(script.RowsAffected()[1], 2);
    EXPECT_EQ(script.LastResult().Value(0, 0), "2");

    // The semicolons in the begin atomic body belong to the function, so the last result is the
    // call's value, 2.
    script.SQL = "create function pg_temp.conn_two() returns int language sql begin atomic select 1; select 2; end;"
                 "select pg_temp.conn_two()";
    script.Execute();
    EXPECT_EQ(script.LastResult().Value(0, 0), "2");

    // The count of 3 is 'a;b', 'c;d' and 'e': statements before the failing one are not undone.
    script.SQL = "insert into conn_script values ('e'); insert into conn_nowhere values (1); "
                 "insert into conn_script values ('f')";
    EXPECT_THROW(script.Execute(), DatabaseException);
    EXPECT_EQ(Count(connection, "conn_script"), 3);   // 'e' is in, 'f' never ran
}

TEST(ConnectionDb, CopyLoadsExactValuesAndNulls)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    // A quoted table name containing a space and embedded quotes. The loader is given the bare
    // name and an empty schema, so it must do the quoting itself.
    connection.Execute("create temp table \"Conn \"\"Copy\"\"\" (\"Id\" int, \"Text Value\" text)");
    TCopyLoader loader(connection, "", "Conn \"Copy\"", {"Id", "Text Value"});
    loader.Begin();
    // Tab, newline, carriage return, a literal \N, a backslash and a UTF-8 euro sign all need
    // escaping in COPY text format. An exact round trip shows they were escaped.
    const std::string tricky = "tab\there\nnew line\r\\N back\\slash \xE2\x82\xAC";
    loader.AddValue("1");
    loader.AddValue(tricky);
    loader.EndRow();
    loader.AddValue("2");
    loader.AddNull();
    loader.EndRow();
    loader.AddValue("3");
    // An empty string must stay non-null, unlike the AddNull row.
    loader.AddValue("");
    loader.EndRow();
    EXPECT_EQ(loader.Finish(), 3);
    const TResult rows = connection.Execute("select \"Text Value\" from \"Conn \"\"Copy\"\"\" order by \"Id\"");
    EXPECT_EQ(rows.Value(0, 0), tricky);
    EXPECT_TRUE(rows.IsNull(1, 0));
    EXPECT_FALSE(rows.IsNull(2, 0));
}

TEST(ConnectionDb, CopyNotFinishedKeepsNoRowsAndLeavesTheSessionUsable)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    connection.Execute("create temp table conn_copy_abort (v int)");
    {
        TCopyLoader loader(connection, "", "conn_copy_abort", {"v"});
        loader.Begin();
        loader.AddValue("1");
        loader.EndRow();
        loader.AddValue("2");
        loader.AddValue("3");
        // The extra value is caught locally at EndRow. Destroying the unfinished loader must keep
        // the first row out of the table and leave the connection usable for Count.
        EXPECT_THROW(loader.EndRow(), Exception);   // two values for one column
    }
    EXPECT_EQ(Count(connection, "conn_copy_abort"), 0);

    TCopyLoader bad(connection, "", "conn_copy_abort", {"v"});
    bad.Begin();
    bad.AddValue("not a number");
    bad.EndRow();
    // This bad value is only rejected by the server at Finish, and the whole COPY then stores
    // nothing.
    EXPECT_THROW(bad.Finish(), DatabaseException);
    EXPECT_EQ(Count(connection, "conn_copy_abort"), 0);
}

TEST(ConnectionDb, CancelFromAnotherThreadStopsTheRunningStatement)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TConnection watcher = test::OpenTestConnection();
    const std::string pid = connection.Execute("select pg_backend_pid()").Value(0, 0);
    std::thread canceller([&] {
        // Cancel only once the statement is really running on the server.
        TQuery active(watcher, "select count(*) from pg_stat_activity where pid = :pid::int and state = 'active'");
        active.SetParam("pid", pid);
        while (active.Execute().Value(0, 0) != "1")
            std::this_thread::yield();
        connection.Cancel();
    });
    try {
        connection.Execute("select pg_sleep(60)");
        ADD_FAILURE() << "not cancelled";
    } catch (const DatabaseException& e) {
        // 57014 is PostgreSQL's query-canceled state. The session survives the cancel, as the
        // final "select 1" shows.
        EXPECT_EQ(e.sqlState(), "57014");
        EXPECT_FALSE(e.connectionLost());
    }
    canceller.join();
    EXPECT_EQ(connection.Execute("select 1").Value(0, 0), "1");
}

TEST(ConnectionDb, SessionEndedByTheServerIsALostConnection)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    TConnection admin = test::OpenTestConnection();
    // With a timeout the call returns only once the session has ended.
    TQuery terminate(admin, "select pg_terminate_backend(:pid::int, 10000)");
    terminate.SetParam("pid", connection.Execute("select pg_backend_pid()").Value(0, 0));
    // "t" is the text form of true: the backend was ended within the timeout.
    EXPECT_EQ(terminate.Execute().Value(0, 0), "t");
    try {
        connection.Execute("select 1");
        ADD_FAILURE() << "the session was not ended";
    } catch (const DatabaseException& e) {
        EXPECT_TRUE(e.connectionLost()) << e.sqlState();
    }
    // A lost connection must also leave the object closed.
    EXPECT_FALSE(connection.IsOpen());
}

TEST(ConnectionDb, MissingServerAndWrongPasswordFailWithLibpqText)
{
    TARNWICK_REQUIRE_SERVER();
    TConnection connection = test::OpenTestConnection();
    connection.Password = "wrong password";
    try {
        connection.Open();
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.message().find("password authentication failed"), std::string::npos) << e.message();
        // The password must not appear in the error text.
        EXPECT_EQ(e.message().find("wrong password"), std::string::npos);
    }
    EXPECT_FALSE(connection.IsOpen());
    connection.Port = 1;   // nothing listens there
    try {
        connection.Open();
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.message().find("Connection refused"), std::string::npos) << e.message();
    }
}

} // namespace
} // namespace tarnwick
