#pragma once
// The rows of the SQL window's result for the grid. Rows are read from the
// session's cursor in blocks on its worker thread as the view asks for them;
// a row not yet here shows empty until its block arrives. Only a bounded number
// of blocks is kept, so scrolling through millions of rows keeps memory small.
#include "sqlconsole/core/SqlRowFetcher.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <list>
#include <map>
#include <set>
#include <vector>

namespace tarnwick {

class TSqlSession;

// Rows as the grid shows them: the text of each value, a null as an invalid QVariant.
using TSqlGridRows = std::vector<QVariantList>;

// On the worker: up to `count` rows from `first` (fewer at the result's end).
TSqlGridRows ReadGridRows(TSqlRowFetcher& fetcher, long long first, long long count);

class TSqlGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = TSqlRowFetcher::kDefaultBlockRows;
    static constexpr std::size_t kCachedBlocks = 50;
    // Rows asked of the cursor at once when the grid scrolls past the known rows.
    static constexpr long long kFetchAhead = 1000;

    explicit TSqlGridModel(TSqlSession& session, QObject* parent = nullptr);

    // No result: no rows, no columns; blocks still on their way are dropped.
    void Clear();
    // The cursor's new result: its columns, first rows and what is known of its length.
    void Attach(std::vector<TSqlColumn> columns, TSqlGridRows firstRows, long long knownRows, bool atEnd);
    // The whole result's length, once counted.
    void SetTotalRows(long long rows);

    bool HasResult() const { return !Columns_.empty(); }
    const std::vector<TSqlColumn>& Columns() const { return Columns_; }
    // The value when its block is here; an invalid QVariant otherwise.
    QVariant CachedValue(int row, int column) const;
    bool IsCached(int row) const;
    std::size_t CachedRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void RequestBlock(long long block) const;
    void StoreBlock(long long block, TSqlGridRows rows);
    void AddRows(long long known, bool atEnd);

    TSqlSession& Session;
    std::vector<TSqlColumn> Columns_;
    long long Rows = 0;
    bool AtEnd = true;
    bool FetchingMore = false;
    unsigned Generation = 0;
    std::map<long long, TSqlGridRows> Blocks;
    std::list<long long> Recent;            // most recently stored first
    mutable std::set<long long> Pending;    // blocks asked of the worker
};

} // namespace tarnwick
