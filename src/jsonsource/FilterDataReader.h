#pragma once
// A reader that forwards to another reader (not owned). Wrappers derive from it
// to change what the source exposes without touching it.
#include "platform/DataReader.h"

namespace tarnwick {

class TFilterDataReader : public TDataReader {
public:
    explicit TFilterDataReader(TDataReader* source) : Source(source) {}

    TDataReader* Source; // not owned

    int GetRowNo() override;
    std::string GetPositionText() override;
    bool HasFieldNames() override;
    std::string GetInfoText() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int rowNo) override;
    bool HasNext() override;
    void Next() override;
    std::string GetFieldName(int index) override;
    std::string GetFieldValue(int index) override;
    std::string FilteredValue(int index) override;
    TValueRef FilteredValueRef(int index) override;
    std::vector<std::string> LeftOutValues() override;
    int GetTotalRows() override;
    int GetFieldCount() override;
    // Forwarded: a wrapper over a reader that cannot count its rows must not
    // make the converter trust a made-up total.
    bool IsTotalRowsUnknown() override;
    std::string GetDesc() override;
    std::string GetBadFileName() override;
    std::string ClassName() const override { return "TFilterDataReader"; }
};

} // namespace tarnwick
