#pragma once
// A reader whose source is one file; may expose the file's name as an extra
// last field "FileName".
#include "platform/DataReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class TFileReader : public TDataReader {
public:
    std::string FileName;
    bool FileNameAsColumn = false;
    // The "FileName" field without its trailing extension.
    bool WithoutExt = false;
    // Known once LogFileInfo has run.
    int LineCount = 0;
    // The reader's own fields, in field order.
    std::vector<std::string> FieldNames;

    // Fails with "Can not find file: " / "The file is empty: " + path.
    void SetFileName(const std::string& path);
    // Describes the file once per process in the debug log.
    void LogFileInfo();

    virtual bool NeedLogFileContent();
    virtual bool NeedLineCount();

    std::string GetFieldName(int index) override;
    std::string GetFieldValue(int index) override;
    int GetFieldCount() override;
    std::string GetDesc() override;
    std::string GetBadFileName() override;

protected:
    // The value of one of the reader's own fields (index < FieldNames.size()).
    virtual std::string DoGetFieldValue(int index) = 0;

private:
    bool IsFileNameField(int index) const;
};

// "1023 Bytes", "   1.500 KB" style size text of the debug log.
std::string FileSizeText(std::uint64_t size);

} // namespace tarnwick
