#pragma once
// Writers that store records in a file: the file name with its date
// placeholders, the encoding, and the open file (TFlatFileWriter).
#include "dbwrite/DataWriter.h"
#include "platform/FieldType.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tarnwick {

// The template with "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and "#ss#" (any
// case) replaced by the parts of `now` (four and two digits).
std::string ResolveFileNameTemplate(const std::string& fileNameTemplate, const std::tm& now);

// The bytes of a UTF-8 text in an encoding: "Unicode" (and any name that is not
// "ANSI" and holds no "UTF-8") as UTF-16 LE, "Unicode Big Endian" as UTF-16 BE,
// any other as UTF-8 ("ANSI" stands for UTF-8 without a byte-order mark here).
std::string EncodeText(const std::string& text, const std::string& encoding);
// EF BB BF for "UTF-8 + BOM", FF FE for "Unicode", FE FF for "Unicode Big Endian", else none.
std::string ByteOrderMark(const std::string& encoding);

// Renames the file to fileName + ".bak", replacing an older backup; throws
// Exception when that fails or the backup's name is a symbolic link.
void KeepAsBackup(const std::string& fileName);

class TFileWriter : public TDataWriter {
public:
    // Stores the template and resolves the file name from the clock.
    void SetFileName(const std::string& fileNameTemplate);
    // A name taken as it is, "#" included (a bad-record file named after its source).
    void SetExactFileName(const std::string& fileName);
    const std::string& FileName() const { return FileName_; }
    const std::string& FileNameTemplate() const { return FileNameTemplate_; }
    void SetEncoding(const std::string& encoding) { Encoding_ = encoding; }
    const std::string& Encoding() const { return Encoding_; }
    void SetFieldNames(const std::vector<std::string>& names) { FieldNames_ = names; }
    void SetSourceFieldNames(const std::vector<std::string>& names) { SourceFieldNames_ = names; }

    const std::vector<std::string>& GetFieldNames() const override { return FieldNames_; }
    // The source's field names (also as output names while those are empty) and types.
    void InitBySourceTableStruct(const TTableStruct* source) override;
    std::string GetDesc() const override { return "To File: " + FileName_; }

protected:
    std::string FileNameTemplate_;
    std::string FileName_;
    std::string Encoding_;
    std::vector<std::string> FieldNames_;
    std::vector<std::string> SourceFieldNames_;
    std::vector<TFieldType> SourceFieldTypes_;
    std::string SourceName_;
};

// Each text goes straight to the file (no buffer of ours), so a record counts as
// written only once it is in the file. A text that cannot be written whole (a
// full disk, a size limit, an I/O error) is cut off again, so the file ends with
// the last whole text, and the writer is broken: GetBrokenReason says why, and
// the converter ends the item as failed instead of trying every later record.
class TFlatFileWriter : public TFileWriter {
public:
    ~TFlatFileWriter() override;

    // Creates the missing folders, keeps an existing file as FileName + ".bak",
    // creates the file empty and writes the encoding's byte-order mark. A
    // symbolic link at the name is refused (Exception), never written through.
    void OpenFile();
    bool IsOpen() const { return Fd_ >= 0; }
    // The text in the file's encoding; fails when the file cannot be written.
    void WriteText(const std::string& text);
    // Closes the file.
    void AfterWork() override;
    std::string GetBrokenReason() const override { return Broken_; }

private:
    void WriteBytes(const std::string& bytes);
    void Close();

    int Fd_ = -1;
    std::int64_t Written_ = 0;   // bytes in the file
    std::string Broken_;
};

} // namespace tarnwick
