#include "sqlconsole/SqlGridModel.h"

#include "sqlconsole/SqlSession.h"

#include <QColor>

#include <algorithm>
#include <climits>
#include <memory>

namespace tarnwick {

TSqlGridRows ReadGridRows(TSqlRowFetcher& fetcher, long long first, long long count)
{
    TSqlGridRows rows;
    const int columns = static_cast<int>(fetcher.Columns().size());
    for (long long row = first; row < first + count; ++row) {
        if (row > first && fetcher.AtEnd() && row >= fetcher.KnownRows())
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
    ++Generation;
    Columns_.clear();
    Rows = 0;
    AtEnd = true;
    FetchingMore = false;
    Blocks.clear();
    Recent.clear();
    Pending.clear();
    endResetModel();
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
    if (!firstRows.empty()) {
        Blocks.emplace(0, std::move(firstRows));
        Recent.push_front(0);
    }
    endResetModel();
}

void TSqlGridModel::SetTotalRows(long long rows) { AddRows(rows, true); }

void TSqlGridModel::AddRows(long long known, bool atEnd)
{
    known = std::min<long long>(known, INT_MAX);
    if (known > Rows) {
        beginInsertRows({}, static_cast<int>(Rows), static_cast<int>(known - 1));
        Rows = known;
        AtEnd = atEnd;
        endInsertRows();
    } else {
        AtEnd = atEnd;
    }
}

int TSqlGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(Rows); }

int TSqlGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Columns_.size());
}

bool TSqlGridModel::IsCached(int row) const { return Blocks.count(row / kBlockRows) != 0; }

QVariant TSqlGridModel::CachedValue(int row, int column) const
{
    const auto it = Blocks.find(row / kBlockRows);
    if (it == Blocks.end())
        return {};
    const TSqlGridRows& rows = it->second;
    const std::size_t inBlock = static_cast<std::size_t>(row % kBlockRows);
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

QVariant TSqlGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (!IsCached(index.row())) {
            RequestBlock(index.row() / kBlockRows);
            return {};
        }
        return CachedValue(index.row(), index.column());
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
    const long long want = Rows + kFetchAhead;
    auto known = std::make_shared<std::pair<long long, bool>>();
    Session.Post(
        [this, want, known](TTaskContext&) {
            TSqlRowFetcher& fetcher = Session.Fetcher();
            if (fetcher.IsOpen())
                *known = {fetcher.FetchTo(want), fetcher.AtEnd()};
        },
        [this, generation, known](const QString& error) {
            if (generation != Generation)
                return;
            FetchingMore = false;
            if (error.isEmpty())
                AddRows(known->first, known->second);
        });
}

void TSqlGridModel::RequestBlock(long long block) const
{
    if (Pending.count(block) != 0)
        return;
    Pending.insert(block);
    const unsigned generation = Generation;
    auto rows = std::make_shared<TSqlGridRows>();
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
    if (rows.empty())
        return;
    if (Blocks.size() >= kCachedBlocks) {
        Blocks.erase(Recent.back());
        Recent.pop_back();
    }
    const int count = static_cast<int>(rows.size());
    Blocks[block] = std::move(rows);
    Recent.remove(block);
    Recent.push_front(block);
    const int first = static_cast<int>(block * kBlockRows);
    emit dataChanged(index(first, 0), index(std::min<int>(first + count, static_cast<int>(Rows)) - 1,
                                            std::max(0, columnCount() - 1)));
}

} // namespace tarnwick
