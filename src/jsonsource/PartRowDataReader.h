#pragma once
// Exposes a window of the source's rows: from StartRow (1-based) at most MaxRows rows.
#include "jsonsource/FilterDataReader.h"

namespace tarnwick {

class TPartRowDataReader : public TFilterDataReader {
public:
    TPartRowDataReader(TDataReader* source, int startRow, int maxRows)
        : TFilterDataReader(source), StartRow(startRow), MaxRows(maxRows) {}

    int StartRow;
    int MaxRows;

    int GetTotalRows() override;
    void GotoIndex(int rowNo) override;
    int GetRowNo() override;
    // The window is kept here too, not only through the total: a source that
    // cannot count its rows, or a walk that was never moved to the window's
    // first row, must still deliver exactly the rows of the window.
    bool HasNext() override;
    std::string ClassName() const override { return "TPartRowDataReader"; }

private:
    void SkipToWindow();
};

} // namespace tarnwick
