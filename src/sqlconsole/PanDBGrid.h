#pragma once
// The SQL window's result grid: record numbers in the indicator column (which
// only ever widens), a selection that remembers how it was made, and Copy of
// that selection as text. Copy reads every row it needs from the cursor on the
// session's worker, so it works past the rows the grid holds.
#include <QHeaderView>
#include <QString>
#include <QTableView>

#include <functional>

namespace tarnwick {

class TPanDBGrid;
class TSqlGridModel;
class TSqlSession;

class TDBGridSelectOptions {
public:
    enum class TMode { None, Column, Row, Cell, All };

    explicit TDBGridSelectOptions(TPanDBGrid* grid) : Grid(grid) {}

    TPanDBGrid* Grid;   // not owned
    TMode Mode = TMode::None;
    int ColumnIndex = -1;
    int RowNo = -1;
};

// The indicator column: each record's number; as wide as the grid says.
class TIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TIndicatorHeader(TPanDBGrid& grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TPanDBGrid& Grid;
};

class TPanDBGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kStartIndicatorWidth = 30;
    static constexpr int kMaxColumnWidth = 200;

    TPanDBGrid(TSqlSession& session, QWidget* parent = nullptr);
    ~TPanDBGrid() override;

    TSqlGridModel& Model() const { return *GridModel; }
    TDBGridSelectOptions& SelectOptions() { return Select; }
    int IndicatorWidth() const { return IndicatorWidth_; }

    // Called for each record number drawn in the indicator column: digits ×
    // the font's point size + 11, when wider than now, becomes the width.
    void NoteRecordDrawn(long long recordNo);
    // Sizes the columns to their first rows, none wider than kMaxColumnWidth.
    void FitColumns();
    // Ends the cell editor that is open, keeping what was typed.
    void CommitEdit();

    // The selection as text (see the class comment); nothing happens when the
    // result has no rows or no selection was made. `done` gets the text put
    // on the clipboard, or the error's message.
    void CopySelection(std::function<void(const QString& text, const QString& error)> done = {});

signals:
    // A memo or byte field's cell was clicked: its text (bytes as upper-case hex).
    void showText(const QString& text);

private:
    void ColumnClicked(int column);
    void RowClicked(int row);
    void CellClicked(const QModelIndex& index);
    void AllClicked();

    TSqlSession& Session;
    TSqlGridModel* GridModel;
    TDBGridSelectOptions Select;
    int IndicatorWidth_ = kStartIndicatorWidth;
};

// Bytes as the server shows them ("\x0aff") as upper-case hex without separators ("0AFF").
QString ByteaAsHex(const QString& serverText);

} // namespace tarnwick
