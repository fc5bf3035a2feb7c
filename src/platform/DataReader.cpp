/*
 * Default behaviour for TDataReader: row and info texts come from the RowNo field and the class
 * description, both open variants just call Open, and filtered values fall back to GetFieldValue.
 */
#include "platform/DataReader.h"

namespace tarnwick {

int TDataReader::GetRowNo() { return RowNo; }

std::string TDataReader::GetPositionText() { return " Row " + std::to_string(GetRowNo()); }

bool TDataReader::HasFieldNames() { return FHasFieldNames; }

std::string TDataReader::GetInfoText() { return "DataReader class " + ClassName() + "\r\n" + " Desc: " + GetDesc(); }

void TDataReader::OpenAll() { Open(); }

void TDataReader::OpenFirst(int /*rowCount*/) { Open(); }

std::string TDataReader::FilteredValue(int index) { return GetFieldValue(index); }

void TDataReader::FilteredValueRefs(TValueRef* refs, int count)
{
    // Makes one virtual FilteredValueRef call per field; the base version lends no text, so
    // callers then ask FilteredValue.
    for (int i = 0; i < count; ++i)
        refs[i] = FilteredValueRef(i);
}

bool TDataReader::IsTotalRowsUnknown() { return false; }

} // namespace tarnwick
