#pragma once
// The rows of a SQL window query, fetched from a server-side cursor in blocks
// as the grid asks for them, never the whole result at once. Only a few blocks
// stay in memory, so scrolling through millions of rows keeps memory bounded;
// a block read again is fetched again from the cursor.
//
// The cursor lives in a transaction: the fetcher starts one when the
// connection has none and ends it at Close (commit, or roll back after a
// failure); a transaction the caller opened is left to the caller.
//
// The connection must outlive the fetcher. All calls come from one thread,
// except Cancel, which any thread may call.
#include "connection/Connection.h"
#include "platform/FieldType.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace tarnwick {

struct TSqlColumn {
    std::string Name;
    unsigned TypeOid = 0;
    std::string TypeName;      // as the server names the type, e.g. "character varying"
    TFieldType FieldType = ftUnknown;
    unsigned TableOid = 0;     // the table it was read from; 0 for an expression
    int TableColumn = 0;       // its attnum in that table
};

class TSqlRowFetcher {
public:
    static constexpr int kDefaultBlockRows = 100;
    static constexpr int kDefaultCachedBlocks = 10;

    explicit TSqlRowFetcher(TConnection& connection, int blockRows = kDefaultBlockRows,
                            int cachedBlocks = kDefaultCachedBlocks);
    TSqlRowFetcher(const TSqlRowFetcher&) = delete;
    TSqlRowFetcher& operator=(const TSqlRowFetcher&) = delete;
    ~TSqlRowFetcher();

    // Declares the cursor for one statement (a trailing ";" is allowed) and
    // fetches the first block. Fails with DatabaseException carrying the
    // server's message; the fetcher is then closed again.
    void Open(const std::string& sql);
    // Never throws: a failure while ending the transaction rolls it back.
    void Close();
    bool IsOpen() const { return open_; }

    const std::vector<TSqlColumn>& Columns() const { return columns_; }

    // Rows known to exist: all of them once AtEnd.
    long long KnownRows() const { return knownRows_; }
    bool AtEnd() const { return atEnd_; }
    // Fetches forward until `rows` rows are known or the result ends; returns KnownRows.
    long long FetchTo(long long rows);
    // Counts every row on the server, moving none of them here.
    long long CountAll();

    // Any row: its block is fetched when not held. A row past the end fails
    // with Exception("Row <n> is out of range").
    bool IsNull(long long row, int column);
    std::string Value(long long row, int column);

    // Rows received from the server since Open, and rows held now.
    long long RowsTransferred() const { return transferred_; }
    std::size_t CachedRows() const;

    // Asks the server to stop the running fetch; it then fails with the
    // server's cancel message. Safe from another thread.
    void Cancel() { connection_.Cancel(); }

private:
    const TResult& Block(long long block);
    const TResult& RowBlock(long long row);
    TResult FetchBlock(long long block);
    TResult OnCursor(const std::string& command);
    void LoadTypeNames();
    void CheckColumn(int column) const;

    TConnection& connection_;
    const int blockRows_;
    const std::size_t cachedBlocks_;
    std::string cursor_;
    std::string sql_;
    bool open_ = false;
    bool ownTransaction_ = false;
    std::vector<TSqlColumn> columns_;
    long long knownRows_ = 0;
    bool atEnd_ = false;
    long long transferred_ = 0;
    std::map<long long, TResult> blocks_;
    std::list<long long> recent_;   // block numbers, most recently used first
};

} // namespace tarnwick
