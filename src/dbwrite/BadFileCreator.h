#pragma once
// Records that cannot be read, converted or written go to a bad-record file
// beside the source (UTF-8 with byte-order mark, delimited text), or to the
// "Tarnwick" folder of the documents folder when the source's folder takes no
// new file. A record that cannot be kept there (the file cannot be created or
// written) raises an Exception naming the file and the system error, so that
// the caller stops instead of losing rejected records without notice.
#include "dbwrite/DataWriter.h"
#include "dbwrite/TxtWriter.h"

#include <string>

namespace tarnwick {

class TBadFileCreator : public TBadRecordSink {
public:
    TBadFileCreator();

    void SetSource(TDataReader& reader) override;
    void StartCreate() override;
    // Both raise when the record cannot be kept; a line cut short is taken off again.
    void WriteCurrentRecord() override;
    std::string CurrentRecordText() override;
    // The rows of a failed group, through the same UTF-8 writer, one per line.
    void WriteFailedData(const std::string& data) override;
    // Closes the file; removes it when this run created it and wrote nothing.
    // After a run that rejected nothing, a bad file of an earlier run becomes
    // its ".bak", so that a file at the bad file's name always means this run.
    void EndCreate() override;
    bool HasBadRecords() const override { return HasBadRecords_; }
    std::string BadFileName() const override { return BadFileName_; }

    // Where a bad file goes when its own folder takes none: documents/Tarnwick/<name>.
    static std::string FallbackFileName(const std::string& fileName);

private:
    void OpenIfNeeded();
    void RetireStaleFile();

    TTxtWriter Writer;
    std::string BadFileName_;
    TDataReader* Reader = nullptr;
    int FieldCount = 0;
    bool Opened = false;
    bool CreatedThisRun = false;
    bool HasBadRecords_ = false;
};

} // namespace tarnwick
