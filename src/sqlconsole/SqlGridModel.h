#pragma once
// The rows of the SQL window's result for the grid. Rows are read from the
// session's cursor in blocks on its worker thread as the view asks for them;
// a row not yet here shows empty until its block arrives. Only a bounded number
// of blocks is kept, so scrolling through millions of rows keeps memory small.
#include "sqlconsole/core/SqlEditTarget.h"
#include "sqlconsole/core/SqlRowFetcher.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tarnwick {

class TSqlSession;

// Rows as the grid shows them: the text of each value, a null as an invalid QVariant.
using TSqlGridRows = std::vector<QVariantList>;

// On the worker: up to `count` rows from `first` (fewer at the result's end).
TSqlGridRows ReadGridRows(TSqlRowFetcher& fetcher, long long first, long long count);

// One record's change, as the worker applies it.
struct TSqlRowChange {
    enum class TKind { Update, Insert, Delete };
    TKind Kind = TKind::Update;
    TSqlEditTarget::TRow Old;   // as read: its key finds the record
    TSqlEditTarget::TRow New;
    std::vector<int> Columns;   // the columns given or changed
};

// Cached updates: edits stay with the grid until the record is posted; a
// posted change is shown from here (the cursor still holds the rows as read),
// and a record added goes after the result's last row.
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
    // The whole result is here: it fitted in the first block (the cursor is closed then).
    bool HoldsAllRows() const { return AtEnd && Rows <= kBlockRows && Blocks.count(0) != 0; }
    std::size_t CachedRows() const;

    // Editing. Without a target (or with a read-only one) nothing can be edited.
    void SetEditTarget(std::shared_ptr<const TSqlEditTarget> target);
    const std::shared_ptr<const TSqlEditTarget>& EditTarget() const { return Target; }
    bool Editable() const { return Target && Target->Editable(); }
    bool AllRowsKnown() const { return AtEnd; }
    // Adds an empty record after the last row; its index, or -1 when the
    // result cannot be edited or its end is not known yet.
    int AddRecord();
    bool HasChanges(int row) const;
    bool IsDeleted(int row) const { return DeletedRows.count(row) != 0; }
    // Forgets the record's edits (a record not added yet goes away).
    void CancelChanges(int row);
    // The record's pending change; nothing when it has none. Fails when the
    // record's values are not here (never the case for the current record).
    std::optional<TSqlRowChange> PendingChange(int row) const;
    std::optional<TSqlRowChange> DeleteChange(int row) const;
    // After the worker applied the change.
    void ChangeApplied(int row, const TSqlRowChange& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void RequestBlock(long long block) const;
    void StoreBlock(long long block, TSqlGridRows rows);
    void AddRows(long long known, bool atEnd);
    void ClearEdits();
    // The value as shown before pending edits: posted, added or as read.
    QVariant StoredValue(int row, int column) const;
    bool HasStoredRow(int row) const;
    TSqlEditTarget::TRow StoredRow(int row) const;

    TSqlSession& Session;
    std::vector<TSqlColumn> Columns_;
    long long Rows = 0;
    bool AtEnd = true;
    bool FetchingMore = false;
    unsigned Generation = 0;
    std::map<long long, TSqlGridRows> Blocks;
    std::list<long long> Recent;            // most recently stored first
    mutable std::set<long long> Pending;    // blocks asked of the worker

    std::shared_ptr<const TSqlEditTarget> Target;
    int Added = 0;                                  // records added after the result's rows
    std::map<int, QVariantList> Posted;             // rows as changed and applied, and added rows
    std::map<int, std::map<int, QVariant>> Edits;   // row -> column -> value not posted yet
    std::set<int> NewRows;                          // added rows not inserted yet
    std::set<int> DeletedRows;
};

} // namespace tarnwick
