/*
 * Serves a SQL result set to a grid view by reading it from the session's row fetcher in
 * fixed-size blocks, on demand, and letting the user edit, add and delete records before they are
 * applied. Rows already known from the server (Rows) come first, followed by rows added by the
 * user (Added). A cell that is not cached yet returns an empty value and posts a block read to the
 * session; the view is refreshed once that block arrives. Cached blocks are kept in
 * least-recently-stored order and evicted once kCachedBlocks are held. Per-cell edits, blank new
 * rows and applied values are kept apart from the cache and take precedence over it. Clear and
 * Attach bump Generation, so late answers about an earlier result are dropped.
 */
#include "sqlconsole/SqlGridModel.h"

#include "sqlconsole/SqlSession.h"

#include "platform/Exception.h"

#include <QFont>

#include <algorithm>
#include <climits>
#include <memory>

namespace tarnwick {

// Reads up to count rows starting at row first, but stops early once the fetcher has reached the
// end and row lies past its known rows. NULL cells become invalid QVariants and every other cell
// becomes text.
TSqlGridRows ReadGridRows(TSqlRowFetcher& fetcher, long long first, long long count)
{
    TSqlGridRows rows;
    const int columns = static_cast<int>(fetcher.Columns().size());
    // For example, with first = 200, count = 50 and the fetcher at its end with 230 known rows,
    // only rows 200 to 229 are returned.
    for (long long row = first; row < first + count; ++row) {
        if (fetcher.AtEnd() && row >= fetcher.KnownRows())
            break;
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.push_back(fetcher.IsNull(row, c) ? QVariant() : QVariant(QString::fromStdString(fetcher.Value(row, c))));
        rows.push_back(std::move(values));
    }
    return rows;
}

TSqlGridModel::TSqlGridModel(TSqlSession& session, QObject* parent) : QAbstractTableModel(parent), Session(session) {}

void TSqlGridModel::Clear()
{
    beginResetModel();
    // Any block or fetch answer still on its way was started under the old generation, so it will
    // find a different value here and be ignored.
    ++Generation;
    Columns_.clear();
    Rows = 0;
    AtEnd = true;
    FetchingMore = false;
    Blocks.clear();
    Recent.clear();
    Pending.clear();
    ClearEdits();
    endResetModel();
}

void TSqlGridModel::ClearEdits()
{
    Target.reset();
    Added = 0;
    Posted.clear();
    Edits.clear();
    NewRows.clear();
    DeletedRows.clear();
}

void TSqlGridModel::Attach(std::vector<TSqlColumn> columns, TSqlGridRows firstRows, long long knownRows, bool atEnd)
{
    beginResetModel();
    ++Generation;
    Columns_ = std::move(columns);
    Rows = knownRows;
    AtEnd = atEnd;
    FetchingMore = false;
    Blocks.clear();
    Recent.clear();
    Pending.clear();
    ClearEdits();
    // The first rows are cached as block 0, so the top of the grid shows without a round trip to
    // the server.
    if (!firstRows.empty()) {
        Blocks.emplace(0, std::move(firstRows));
        Recent.push_front(0);
    }
    endResetModel();
}

void TSqlGridModel::SetTotalRows(long long rows) { AddRows(rows, true); }

void TSqlGridModel::AddRows(long long known, bool atEnd)
{
    // rowCount returns an int, so the known row count is capped at INT_MAX.
    known = std::min<long long>(known, INT_MAX);
    // Records added by the user sit after the last row: none while rows are still to come.
    if (known > Rows && Added == 0) {
        // For example, going from Rows = 100 to known = 300 inserts rows 100 to 299. While
        // user-added rows exist, the count stays as it is and only AtEnd is updated.
        beginInsertRows({}, static_cast<int>(Rows), static_cast<int>(known - 1));
        Rows = known;
        AtEnd = atEnd;
        endInsertRows();
    } else {
        AtEnd = atEnd;
    }
}

int TSqlGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows) + Added;
}

int TSqlGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Columns_.size());
}

// Rows at or past Rows were added by the user and have no server block, so they count as present.
bool TSqlGridModel::IsCached(int row) const { return row >= Rows || Blocks.count(row / kBlockRows) != 0; }

QVariant TSqlGridModel::CachedValue(int row, int column) const
{
    const auto it = Blocks.find(row / kBlockRows);
    if (it == Blocks.end())
        return {};
    const TSqlGridRows& rows = it->second;
    const std::size_t inBlock = static_cast<std::size_t>(row % kBlockRows);
    // The last block of a result may be short, and an index past its end yields an empty value
    // rather than a read out of range.
    if (inBlock >= rows.size() || column < 0 || column >= rows[inBlock].size())
        return {};
    return rows[inBlock][column];
}

std::size_t TSqlGridModel::CachedRows() const
{
    std::size_t rows = 0;
    for (const auto& [block, values] : Blocks)
        rows += values.size();
    return rows;
}

bool TSqlGridModel::HasStoredRow(int row) const { return Posted.count(row) != 0 || IsCached(row); }

QVariant TSqlGridModel::StoredValue(int row, int column) const
{
    // Values stored for a posted or added row replace the cached server values for that row.
    const auto posted = Posted.find(row);
    if (posted != Posted.end())
        return column < posted->second.size() ? posted->second[column] : QVariant();
    return CachedValue(row, column);
}

QVariant TSqlGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Unposted edits are shown in preference to the stored value.
        const auto edits = Edits.find(row);
        if (edits != Edits.end()) {
            const auto value = edits->second.find(index.column());
            if (value != edits->second.end())
                return value->second;
        }
        // Asks for the row's block and shows the cell empty for now; StoreBlock's dataChanged
        // refreshes the cell once the block arrives.
        if (!HasStoredRow(row)) {
            RequestBlock(row / kBlockRows);
            return {};
        }
        return StoredValue(row, index.column());
    }
    // Deleted rows are drawn struck out and rows with pending changes in italics.
    if (role == Qt::FontRole && (IsDeleted(row) || HasChanges(row))) {
        QFont font;
        font.setStrikeOut(IsDeleted(row));
        font.setItalic(HasChanges(row));
        return font;
    }
    if (role == Qt::TextAlignmentRole && index.column() < static_cast<int>(Columns_.size())
        && IsNumericFieldType(Columns_[static_cast<std::size_t>(index.column())].FieldType))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TSqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    if (section >= 0 && section < static_cast<int>(Columns_.size()))
        return QString::fromStdString(Columns_[static_cast<std::size_t>(section)].Name);
    return {};
}

Qt::ItemFlags TSqlGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && Editable() && !IsDeleted(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TSqlGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An edit is only accepted once the row's values are read, so that it can be compared with the
    // stored value.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !HasStoredRow(index.row()))
        return false;
    QVariant stored = value;
    // Empty text in a column of numbers, dates and the like can only mean NULL.
    const TFieldType type = Columns_[static_cast<std::size_t>(index.column())].FieldType;
    if (value.toString().isEmpty() && type != ftString && type != ftWideString && type != ftMemo && type != ftWideMemo)
        stored = QVariant();
    const QVariant old = StoredValue(index.row(), index.column());
    // An editor opened on a NULL text cell hands back empty text: the cell looks the same, so it stays NULL.
    if (!old.isValid() && stored.toString().isEmpty())
        stored = QVariant();
    // Setting an existing row's cell to its stored value records no edit but still reports
    // success. A new row always records the edit.
    if (NewRows.count(index.row()) == 0 && old.isValid() == stored.isValid() && old.toString() == stored.toString())
        return true;   // unchanged: nothing to post
    Edits[index.row()][index.column()] = stored;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

void TSqlGridModel::SetEditTarget(std::shared_ptr<const TSqlEditTarget> target) { Target = std::move(target); }

int TSqlGridModel::AddRecord()
{
    // A record can only be added after the last server row is known, because added rows sit behind
    // Rows.
    if (!Editable() || !AtEnd)
        return -1;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    ++Added;
    Posted[row] = QVariantList(static_cast<int>(Columns_.size()));
    NewRows.insert(row);
    // Creates an empty edit set for the new row. HasChanges already reports the row as changed
    // through NewRows.
    Edits[row];
    endInsertRows();
    return row;
}

bool TSqlGridModel::HasChanges(int row) const
{
    const auto edits = Edits.find(row);
    return NewRows.count(row) != 0 || (edits != Edits.end() && !edits->second.empty());
}

void TSqlGridModel::CancelChanges(int row)
{
    Edits.erase(row);
    // A new record is removed only when it is the last row, so the row numbers of other rows do
    // not shift. Any other row just drops its edits and is redrawn with its stored values.
    if (NewRows.count(row) != 0 && row == rowCount() - 1) {
        beginRemoveRows({}, row, row);
        NewRows.erase(row);
        Posted.erase(row);
        --Added;
        endRemoveRows();
        return;
    }
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

TSqlEditTarget::TRow TSqlGridModel::StoredRow(int row) const
{
    // A change needs every old value, so a row whose block is not read yet cannot be turned into
    // one.
    if (!HasStoredRow(row))
        throw Exception("The record's values are not read yet.");
    TSqlEditTarget::TRow values;
    for (int c = 0; c < columnCount(); ++c) {
        const QVariant value = StoredValue(row, c);
        values.push_back(value.isValid() ? std::optional<std::string>(value.toString().toStdString()) : std::nullopt);
    }
    return values;
}

std::optional<TSqlRowChange> TSqlGridModel::PendingChange(int row) const
{
    if (!Editable() || !HasChanges(row) || IsDeleted(row))
        return std::nullopt;
    TSqlRowChange change;
    // Old holds the stored values, and New holds those same values with the edited columns
    // replaced. Columns lists the edited column numbers in ascending order, as the map keeps them.
    change.Kind = NewRows.count(row) != 0 ? TSqlRowChange::TKind::Insert : TSqlRowChange::TKind::Update;
    change.Old = StoredRow(row);
    change.New = change.Old;
    const auto edits = Edits.find(row);
    if (edits != Edits.end()) {
        for (const auto& [column, value] : edits->second) {
            change.Columns.push_back(column);
            change.New[static_cast<std::size_t>(column)] =
                value.isValid() ? std::optional<std::string>(value.toString().toStdString()) : std::nullopt;
        }
    }
    return change;
}

std::optional<TSqlRowChange> TSqlGridModel::DeleteChange(int row) const
{
    // A new record that was never posted has no server row to delete, so no delete change is
    // produced for it.
    if (!Editable() || IsDeleted(row) || NewRows.count(row) != 0)
        return std::nullopt;
    TSqlRowChange change;
    change.Kind = TSqlRowChange::TKind::Delete;
    change.Old = StoredRow(row);
    return change;
}

void TSqlGridModel::ChangeApplied(int row, const TSqlRowChange& change)
{
    if (change.Kind == TSqlRowChange::TKind::Delete) {
        // A deleted row stays in the grid, struck out and no longer editable, so the row numbers
        // of the rows below do not change.
        DeletedRows.insert(row);
    } else {
        QVariantList values;
        for (const auto& value : change.New)
            values.push_back(value ? QVariant(QString::fromStdString(*value)) : QVariant());
        // The applied values become the row's stored values, which clears its italic marking and
        // its insert state.
        Posted[row] = values;
        NewRows.erase(row);
        Edits.erase(row);
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TSqlGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && HasResult() && !AtEnd && !FetchingMore;
}

void TSqlGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    FetchingMore = true;
    const unsigned generation = Generation;
    // Asks the worker to extend the fetch kFetchAhead rows past the current count. FetchingMore
    // blocks further requests until the answer comes back.
    const long long want = Rows + kFetchAhead;
    auto known = std::make_shared<std::pair<long long, bool>>();
    Session.Post(
        [this, want, known](TTaskContext&) {
            TSqlRowFetcher& fetcher = Session.Fetcher();
            if (fetcher.IsOpen())
                *known = {fetcher.FetchTo(want), fetcher.AtEnd()};
        },
        [this, generation, known](const QString& error) {
            // A result reset in the meantime leaves FetchingMore alone, because Clear and Attach
            // have already reset it.
            if (generation != Generation)
                return;
            FetchingMore = false;
            if (error.isEmpty())
                AddRows(known->first, known->second);
        });
}

void TSqlGridModel::RequestBlock(long long block) const
{
    // Each block is requested at most once until its answer arrives, however often its cells are
    // painted.
    if (Pending.count(block) != 0)
        return;
    Pending.insert(block);
    const unsigned generation = Generation;
    auto rows = std::make_shared<TSqlGridRows>();
    // data() is const but has to request a block, so the model's state is changed through self.
    auto* self = const_cast<TSqlGridModel*>(this);
    Session.Post(
        [self, block, rows](TTaskContext&) {
            TSqlRowFetcher& fetcher = self->Session.Fetcher();
            if (fetcher.IsOpen())
                *rows = ReadGridRows(fetcher, block * kBlockRows, kBlockRows);
        },
        [self, block, rows, generation](const QString& error) {
            if (generation != self->Generation)
                return;
            self->Pending.erase(block);
            if (error.isEmpty())
                self->StoreBlock(block, std::move(*rows));
        });
}

void TSqlGridModel::StoreBlock(long long block, TSqlGridRows rows)
{
    // An empty read, for example a block past the end of the result, leaves the cache untouched.
    if (rows.empty())
        return;
    // The block stored least recently, at the back of Recent, is evicted to make room.
    if (Blocks.size() >= kCachedBlocks) {
        Blocks.erase(Recent.back());
        Recent.pop_back();
    }
    const int count = static_cast<int>(rows.size());
    Blocks[block] = std::move(rows);
    Recent.remove(block);
    Recent.push_front(block);
    const int first = static_cast<int>(block * kBlockRows);
    // The refreshed range stops at the last known server row, so a block that reaches past Rows
    // does not signal rows that do not exist.
    emit dataChanged(index(first, 0), index(std::min<int>(first + count, static_cast<int>(Rows)) - 1,
                                            std::max(0, columnCount() - 1)));
}

} // namespace tarnwick
