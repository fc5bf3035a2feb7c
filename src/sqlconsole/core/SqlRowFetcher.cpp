/*
 * Reads a query's rows lazily through a server-side scroll cursor, in blocks of blockRows_ rows
 * held in a small least-recently-used cache. Open declares the cursor, in its own transaction when
 * the connection has none. It then fetches block 0 to learn the columns and asks the server for
 * type names. Close ends what Open started and resets every counter. Row reads go through
 * RowBlock, which finds or fetches the row's block, while knownRows_ and atEnd_ record how far the
 * result is known to reach.
 */
#include "sqlconsole/core/SqlRowFetcher.h"

#include "platform/Exception.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>

namespace tarnwick {
namespace {

std::string WithoutTrailingSemicolons(const std::string& sql)
{
    std::size_t end = sql.size();
    // Trailing blanks and semicolons are stripped together, so "select 1 ;\n" becomes "select 1".
    while (end > 0 && (static_cast<unsigned char>(sql[end - 1]) <= ' ' || sql[end - 1] == ';'))
        --end;
    return sql.substr(0, end);
}

} // namespace

TSqlRowFetcher::TSqlRowFetcher(TConnection& connection, int blockRows, int cachedBlocks)
    : connection_(connection), blockRows_(std::max(1, blockRows)),
      cachedBlocks_(static_cast<std::size_t>(std::max(1, cachedBlocks)))
{
    // The process-wide counter gives every fetcher its own cursor name on a shared connection.
    static std::atomic<unsigned> counter{0};
    cursor_ = "tarnwick_rows_" + std::to_string(++counter);
}

TSqlRowFetcher::~TSqlRowFetcher() { Close(); }

void TSqlRowFetcher::Open(const std::string& sql)
{
    Close();
    sql_ = sql;
    ownTransaction_ = !connection_.InTransaction();
    if (ownTransaction_)
        connection_.StartTransaction();
    open_ = true;
    try {
        // The extended protocol takes exactly one statement, so text after a
        // ";" is refused instead of run outside the cursor.
        const std::string declare = "DECLARE " + cursor_ + " SCROLL CURSOR FOR " + WithoutTrailingSemicolons(sql);
        pg_conn* conn = connection_.Handle();
        connection_.CheckResult(
            connection_.Await(PQsendQueryParams(conn, declare.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)),
            sql);
        // Block 0 supplies the column descriptions even when it holds no rows.
        const TResult& first = Block(0);
        for (int c = 0; c < first.FieldCount(); ++c) {
            TSqlColumn column;
            column.Name = first.FieldName(c);
            column.TypeOid = first.FieldTypeOid(c);
            column.FieldType = first.FieldType(c);
            column.TableOid = first.FieldTableOid(c);
            column.TableColumn = first.FieldTableColumn(c);
            columns_.push_back(std::move(column));
        }
        LoadTypeNames();
    } catch (...) {
        Close();
        throw;
    }
}

void TSqlRowFetcher::Close()
{
    if (open_) {
        open_ = false;
        try {
            if (connection_.IsOpen()) {
                if (ownTransaction_) {
                    // An aborted transaction is rolled back because a commit cannot succeed there.
                    // In a caller's transaction, only the cursor is closed, and only while that
                    // transaction is still usable.
                    if (PQtransactionStatus(connection_.Handle()) == PQTRANS_INERROR)
                        connection_.Rollback();
                    else
                        connection_.Commit();
                } else if (PQtransactionStatus(connection_.Handle()) == PQTRANS_INTRANS) {
                    connection_.Execute("CLOSE " + cursor_);
                }
            }
        } catch (const std::exception&) {
            try {
                if (ownTransaction_ && connection_.InTransaction())
                    connection_.Rollback();
            } catch (const std::exception&) {
                // The connection is gone; nothing is left to end.
            }
        }
    }
    ownTransaction_ = false;
    columns_.clear();
    blocks_.clear();
    recent_.clear();
    knownRows_ = 0;
    atEnd_ = false;
    transferred_ = 0;
}

TResult TSqlRowFetcher::OnCursor(const std::string& command)
{
    // A failure names the user's statement, not the cursor command it surfaced in.
    return connection_.CheckResult(connection_.Await(PQsendQuery(connection_.Handle(), command.c_str())), sql_);
}

TResult TSqlRowFetcher::FetchBlock(long long block)
{
    // For block 3 with 100 rows per block, MOVE ABSOLUTE 300 leaves the cursor on the 300th row,
    // so FETCH returns zero-based rows 300 to 399.
    const long long first = block * blockRows_;
    // Positioned absolutely, so blocks can be read again in any order.
    TResult rows = OnCursor("MOVE ABSOLUTE " + std::to_string(first) + " IN " + cursor_ + "; FETCH FORWARD "
                            + std::to_string(blockRows_) + " FROM " + cursor_);
    const int count = rows.RowCount();
    transferred_ += count;
    knownRows_ = std::max(knownRows_, first + count);
    // A short block ends the result, unless it is empty past rows never read:
    // then the end lies somewhere before it.
    if (count < blockRows_ && (count > 0 || first <= knownRows_))
        atEnd_ = true;
    return rows;
}

const TResult& TSqlRowFetcher::Block(long long block)
{
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        TResult rows = FetchBlock(block);
        // When the cache is full, the block at the back of recent_ is evicted first.
        if (blocks_.size() >= cachedBlocks_) {
            blocks_.erase(recent_.back());
            recent_.pop_back();
        }
        it = blocks_.emplace(block, std::move(rows)).first;
    } else {
        recent_.remove(block);
    }
    recent_.push_front(block);
    return it->second;
}

void TSqlRowFetcher::LoadTypeNames()
{
    if (columns_.empty())
        return;
    std::string oids;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        oids += (c ? "," : "") + std::to_string(columns_[c].TypeOid);
    // Ordering by ordinality returns the names in column order; format_type gives the SQL
    // spelling.
    TResult names = connection_.Execute("select format_type(t, null) from unnest('{" + oids
                                        + "}'::oid[]) with ordinality as u(t, n) order by n");
    for (std::size_t c = 0; c < columns_.size() && static_cast<int>(c) < names.RowCount(); ++c)
        columns_[c].TypeName = names.Value(static_cast<int>(c), 0);
}

long long TSqlRowFetcher::FetchTo(long long rows)
{
    if (!open_)
        throw Exception("The query is not open");
    // Each pass reads the block holding the first row not yet known.
    while (knownRows_ < rows && !atEnd_)
        Block(knownRows_ / blockRows_);
    return knownRows_;
}

long long TSqlRowFetcher::CountAll()
{
    if (!open_)
        throw Exception("The query is not open");
    if (!atEnd_) {
        // Moving from absolute 0 makes the MOVE count the whole result, whatever the cursor's
        // position.
        const TResult moved = OnCursor("MOVE ABSOLUTE 0 IN " + cursor_ + "; MOVE FORWARD ALL IN " + cursor_);
        knownRows_ = std::max(knownRows_, moved.RowsAffected());
        atEnd_ = true;
    }
    return knownRows_;
}

void TSqlRowFetcher::CheckColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw Exception("Column " + std::to_string(column) + " is out of range");
}

const TResult& TSqlRowFetcher::RowBlock(long long row)
{
    if (!open_)
        throw Exception("The query is not open");
    // The row's own block, fetched directly: a jump to the last rows reads no
    // rows in between.
    if (row >= 0 && (!atEnd_ || row < knownRows_)) {
        const TResult& rows = Block(row / blockRows_);
        if (row % blockRows_ < rows.RowCount())
            return rows;
    }
    throw Exception("Row " + std::to_string(row) + " is out of range");
}

bool TSqlRowFetcher::IsNull(long long row, int column)
{
    CheckColumn(column);
    return RowBlock(row).IsNull(static_cast<int>(row % blockRows_), column);
}

std::string TSqlRowFetcher::Value(long long row, int column)
{
    CheckColumn(column);
    return RowBlock(row).Value(static_cast<int>(row % blockRows_), column);
}

std::size_t TSqlRowFetcher::CachedRows() const
{
    std::size_t rows = 0;
    for (const auto& [block, result] : blocks_)
        rows += static_cast<std::size_t>(result.RowCount());
    return rows;
}

} // namespace tarnwick
