/*
 * Gives the base writer's defaults: value-by-value hand-off and the info text.
 */
#include "dbwrite/DataWriter.h"

namespace tarnwick {

void TDataWriter::SetValues(const TDataReader::TValueRef* values, int count, int& field)
{
    // If SetValue throws, field is left at the refused index for the caller.
    for (field = 0; field < count; ++field) {
        if (values[field].Missing)
            SetMissing(field);
        else
            SetValue(field, *values[field].Text);
    }
}

std::string TDataWriter::GetInfoText() const { return "DataWriter class " + ClassName() + "\r\n" + " Desc: " + GetDesc(); }

} // namespace tarnwick
