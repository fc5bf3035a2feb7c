/*
 * Shows a query result in a table view whose vertical header paints record numbers and widens
 * itself as longer numbers are drawn. Clicks on a column header, row header, cell or the corner
 * button record in Select how the selection was made. CopySelection turns that selection into tab-
 * and CRLF-separated text with CopyText, reading from the model when it holds every row, or else
 * from the session's row fetcher in a job posted to the session. The model's reset clears the
 * selection record, so a new result never copies by an old selection.
 */
#include "sqlconsole/PanDBGrid.h"

#include "sqlconsole/SqlGridModel.h"
#include "sqlconsole/SqlSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The type number the cell viewer treats as bytes, shown as hex.
constexpr unsigned kByteaOid = 17;

// The copy's text by the selection's mode, from any source of rows: `exists(row)`
// tells whether the row is there, `value(row, column)` gives its text.
template <typename Exists, typename Value>
std::string CopyText(TDBGridSelectOptions::TMode mode, int column, long long current,
                     const std::vector<std::string>& names, Exists exists, Value value)
{
    using TMode = TDBGridSelectOptions::TMode;
    // Column: the header name, then one line per row. Row: the current row, tab-joined, with no
    // line end. Cell: the bare value. All: a header line, then every row. For names {a,b} and rows
    // (1,2),(3,4), All gives "a\tb\r\n1\t2\r\n3\t4\r\n".
    const int columns = static_cast<int>(names.size());
    const auto line = [&](long long row) {
        std::string out;
        for (int c = 0; c < columns; ++c)
            out += (c ? "\t" : "") + value(row, c);
        return out;
    };
    std::string out;
    switch (mode) {
    case TMode::Column:
        out = names[static_cast<std::size_t>(column)] + "\r\n";
        // The rows are read from 0 until `exists` first returns false, so the count of rows is
        // never needed beforehand.
        for (long long row = 0; exists(row); ++row)
            out += value(row, column) + "\r\n";
        break;
    case TMode::Row:
        out = line(current);
        break;
    case TMode::Cell:
        out = value(current, column);
        break;
    case TMode::All:
        for (int c = 0; c < columns; ++c)
            out += (c ? "\t" : "") + names[static_cast<std::size_t>(c)];
        out += "\r\n";
        for (long long row = 0; exists(row); ++row)
            out += line(row) + "\r\n";
        break;
    case TMode::None:
        break;
    }
    return out;
}

std::string FieldText(TSqlRowFetcher& fetcher, long long row, int column)
{
    // A null field copies as empty text.
    return fetcher.IsNull(row, column) ? std::string() : fetcher.Value(row, column);
}

} // namespace

QString ByteaAsHex(const QString& serverText)
{
    // Only a leading "\x" is removed; text without it is just upper-cased, so "\xdead" gives
    // "DEAD" and "beef" gives "BEEF".
    QString hex = serverText.startsWith(QLatin1String("\\x")) ? serverText.mid(2) : serverText;
    return hex.toUpper();
}

TIndicatorHeader::TIndicatorHeader(TPanDBGrid& grid) : QHeaderView(Qt::Vertical, &grid), Grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

// The width comes from the grid, so a widening in NoteRecordDrawn shows once the geometries are
// updated.
QSize TIndicatorHeader::sizeHint() const { return {Grid.IndicatorWidth(), QHeaderView::sizeHint().height()}; }

void TIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Sections are rows from 0; the number shown is one more. Drawing it may widen the column.
    Grid.NoteRecordDrawn(logicalIndex + 1);
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setFont(Grid.font());
    painter->drawText(rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(logicalIndex + 1));
    painter->restore();
}

TPanDBGrid::TPanDBGrid(TSqlSession& session, QWidget* parent)
    : QTableView(parent), Session(session), GridModel(new TSqlGridModel(session, this)), Select(this)
{
    setObjectName(QStringLiteral("SqlGrid"));
    // The header must exist before the model is set so that it numbers the model's rows.
    setVerticalHeader(new TIndicatorHeader(*this));
    setModel(GridModel);
    // A click belongs to the selection and the text viewer: editing starts from the keyboard or a double click.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setResizeContentsPrecision(0);   // the visible rows only: no block is read to size a column

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TPanDBGrid::ColumnClicked);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, &TPanDBGrid::RowClicked);
    connect(this, &QTableView::clicked, this, &TPanDBGrid::CellClicked);
    // The first button child is taken as the corner button that selects all.
    if (auto* corner = findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, &TPanDBGrid::AllClicked);
    // A new result starts with no selection mode, so Copy does nothing until a click sets one.
    connect(GridModel, &QAbstractItemModel::modelReset, this, [this] { Select = TDBGridSelectOptions(this); });
}

TPanDBGrid::~TPanDBGrid() = default;

void TPanDBGrid::NoteRecordDrawn(long long recordNo)
{
    // Record 1000 with a 9-point font: 4 × 9 + 11 = 47, wider than the start width of 30, so it
    // becomes the width; smaller numbers never narrow it again.
    const int digits = static_cast<int>(QString::number(recordNo).size());
    const int width = digits * font().pointSize() + 11;
    if (width <= IndicatorWidth_)
        return;
    IndicatorWidth_ = width;
    // Painting is under way: the new width takes effect after it.
    QTimer::singleShot(0, this, [this] { updateGeometries(); });
}

void TPanDBGrid::FitColumns()
{
    // The header's resize precision of 0 limits this to the visible rows; wide texts are then
    // capped.
    resizeColumnsToContents();
    for (int c = 0; c < horizontalHeader()->count(); ++c)
        if (columnWidth(c) > kMaxColumnWidth)
            setColumnWidth(c, kMaxColumnWidth);
}

void TPanDBGrid::CommitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The open editor is the viewport's visible child (focus may be elsewhere,
    // on a button of the navigator).
    QWidget* editor = nullptr;
    // When several children are visible, the last one found is taken.
    for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            editor = child;
    if (!editor)
        return;
    // Committing before closing keeps the typed text; closing alone would drop it.
    emit itemDelegate()->commitData(editor);
    emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TPanDBGrid::ColumnClicked(int column)
{
    if (!GridModel->HasResult())
        return;
    // The whole column is highlighted as the selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    Select.Mode = TDBGridSelectOptions::TMode::Column;
    Select.ColumnIndex = column;
    selectColumn(column);
}

void TPanDBGrid::RowClicked(int row)
{
    if (!GridModel->HasResult())
        return;
    Select.Mode = TDBGridSelectOptions::TMode::Row;
    // RowNo holds the record number, one more than the row index.
    Select.RowNo = row + 1;
    // The current column is kept, or the first one when none is current, so Row copy reads the
    // clicked row.
    setCurrentIndex(GridModel->index(row, std::max(0, currentIndex().column())));
    selectRow(row);
}

void TPanDBGrid::CellClicked(const QModelIndex& index)
{
    if (!GridModel->HasResult() || !index.isValid())
        return;
    Select.Mode = TDBGridSelectOptions::TMode::Cell;
    Select.ColumnIndex = index.column();
    // Here RowNo is the row index itself.
    Select.RowNo = index.row();
    const TSqlColumn& column = GridModel->Columns()[static_cast<std::size_t>(index.column())];
    // The value the cell shows, edits and posted changes included.
    const QVariant value = GridModel->data(index, Qt::DisplayRole);
    // Bytes show as upper-case hex, memo fields as text; other cells open nothing.
    if (column.TypeOid == kByteaOid)
        emit showText(ByteaAsHex(value.toString()));
    else if (column.FieldType == ftMemo || column.FieldType == ftWideMemo)
        emit showText(value.toString());
}

void TPanDBGrid::AllClicked()
{
    if (!GridModel->HasResult())
        return;
    // Only the mode changes: Copy reads every row, whatever the view has selected.
    Select.Mode = TDBGridSelectOptions::TMode::All;
}

void TPanDBGrid::CopySelection(std::function<void(const QString& text, const QString& error)> done)
{
    using TMode = TDBGridSelectOptions::TMode;
    // A result without rows, or with no click yet, copies nothing and `done` is not called.
    if (!GridModel->HasResult() || GridModel->rowCount() == 0 || Select.Mode == TMode::None)
        return;
    const TMode mode = Select.Mode;
    const int column = Select.ColumnIndex;
    // Row and Cell copy use the current row, row 0 when there is none.
    const long long current = currentIndex().isValid() ? currentIndex().row() : 0;
    std::vector<std::string> names;
    for (const TSqlColumn& c : GridModel->Columns())
        names.push_back(c.Name);
    // On an error the clipboard keeps its old text, but `done` still gets what was read along with
    // the message.
    const auto finish = [this, done](const std::string& text, const QString& error) {
        const QString copied = QString::fromStdString(text);
        if (error.isEmpty())
            QApplication::clipboard()->setText(copied);
        if (done)
            done(copied, error);
    };

    // Values come from the model's display role, so edits not yet applied are copied as shown.
    if (GridModel->HoldsAllRows()) {
        // Every row is here (with the changes posted since): no need of the cursor.
        const long long rows = GridModel->rowCount();
        const std::string text = CopyText(
            mode, column, current, names, [rows](long long row) { return row < rows; },
            [this](long long row, int c) {
                return GridModel->data(GridModel->index(static_cast<int>(row), c), Qt::DisplayRole).toString().toStdString();
            });
        finish(text, {});
        return;
    }
    // The text lives in shared storage: the worker fills it and the completion reads it after the
    // job ends.
    auto text = std::make_shared<std::string>();
    setCursor(Qt::WaitCursor);
    // The mode, column, row and names are copied into the job, so a later click or a new result
    // does not change what it copies.
    Session.Post(
        [this, mode, column, current, names, text](TTaskContext& context) {
            TSqlRowFetcher& fetcher = Session.Fetcher();
            *text = CopyText(
                mode, column, current, names,
                [&](long long row) { return !context.StopRequested() && fetcher.FetchTo(row + 1) > row; },
                [&](long long row, int c) { return FieldText(fetcher, row, c); });
        },
        [this, text, finish](const QString& error) {
            // The wait cursor set before posting is removed whatever the outcome.
            unsetCursor();
            finish(*text, error);
        });
}

} // namespace tarnwick
