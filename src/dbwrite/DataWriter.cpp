#include "dbwrite/DataWriter.h"

namespace tarnwick {

std::string TDataWriter::GetInfoText() const { return "DataWriter class " + ClassName() + "\r\n" + " Desc: " + GetDesc(); }

} // namespace tarnwick
