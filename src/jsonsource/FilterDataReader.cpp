/*
 * Implements the pass-through: each override calls the same method on Source, so a wrapper
 * overrides only what it changes. Source must be non-null before any call, since it is used
 * without a check.
 */
#include "jsonsource/FilterDataReader.h"

namespace tarnwick {

int TFilterDataReader::GetRowNo() { return Source->GetRowNo(); }
std::string TFilterDataReader::GetPositionText() { return Source->GetPositionText(); }
bool TFilterDataReader::HasFieldNames() { return Source->HasFieldNames(); }

std::string TFilterDataReader::GetInfoText() {
    // ClassName is virtual, so a wrapper reports its own class name, followed on the next line by
    // the source's info indented one space.
    return "FilterDataReader class " + ClassName() + "\r\n" + " " + Source->GetInfoText();
}

void TFilterDataReader::Open() { Source->Open(); }
void TFilterDataReader::Close() { Source->Close(); }
void TFilterDataReader::GotoIndex(int rowNo) { Source->GotoIndex(rowNo); }
bool TFilterDataReader::HasNext() { return Source->HasNext(); }
void TFilterDataReader::Next() { Source->Next(); }
std::string TFilterDataReader::GetFieldName(int index) { return Source->GetFieldName(index); }
std::string TFilterDataReader::GetFieldValue(int index) { return Source->GetFieldValue(index); }
std::string TFilterDataReader::FilteredValue(int index) { return Source->FilteredValue(index); }
TDataReader::TValueRef TFilterDataReader::FilteredValueRef(int index) { return Source->FilteredValueRef(index); }
std::vector<std::string> TFilterDataReader::LeftOutValues() { return Source->LeftOutValues(); }
int TFilterDataReader::GetTotalRows() { return Source->GetTotalRows(); }
int TFilterDataReader::GetFieldCount() { return Source->GetFieldCount(); }
bool TFilterDataReader::IsTotalRowsUnknown() { return Source->IsTotalRowsUnknown(); }
std::string TFilterDataReader::GetDesc() { return Source->GetDesc(); }
std::string TFilterDataReader::GetBadFileName() { return Source->GetBadFileName(); }

} // namespace tarnwick
