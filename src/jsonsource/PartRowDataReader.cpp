#include "jsonsource/PartRowDataReader.h"

#include "platform/Exception.h"

#include <algorithm>

namespace tarnwick {

int TPartRowDataReader::GetTotalRows() {
    if (Source->IsTotalRowsUnknown())
        return -1;
    const int total = Source->GetTotalRows() + 1 - StartRow;
    return std::max(0, std::min(total, MaxRows));
}

void TPartRowDataReader::GotoIndex(int rowNo) { Source->GotoIndex(rowNo + StartRow - 1); }

int TPartRowDataReader::GetRowNo() { return Source->GetRowNo() - StartRow + 1; }

bool TPartRowDataReader::HasNext() {
    if (MaxRows <= 0)
        return false;
    SkipToWindow();
    return GetRowNo() <= MaxRows && Source->HasNext();
}

// Rows before the window are stepped over; a bad row there is not this run's
// error, as long as the source moves on past it.
void TPartRowDataReader::SkipToWindow() {
    while (GetRowNo() < 1 && Source->HasNext()) {
        const int before = Source->GetRowNo();
        try {
            Source->Next();
        } catch (const AbortException&) {
            throw;
        } catch (const Exception&) {
            if (Source->GetRowNo() == before)
                throw;
        }
    }
}

} // namespace tarnwick
