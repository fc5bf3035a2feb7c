#pragma once
// Records that cannot be read, converted or written go to a bad-record file
// beside the source (UTF-8 with byte-order mark, delimited text), or to the
// "Tarnwick" folder of the documents folder when the source's folder takes no
// new file. No failure of the bad-record file stops a conversion; each is logged.
#include "dbwrite/DataWriter.h"
#include "dbwrite/TxtWriter.h"

#include <string>

namespace tarnwick {

class TBadFileCreator : public TBadRecordSink {
public:
    TBadFileCreator();

    void SetSource(TDataReader& reader) override;
    void StartCreate() override;
    void WriteCurrentRecord() override;
    // The rows of a failed group, through the same UTF-8 writer, one per line.
    void WriteFailedData(const std::string& data) override;
    // Closes the file; removes it only when this run created it and wrote nothing.
    void EndCreate() override;
    bool HasBadRecords() const override { return HasBadRecords_; }
    std::string BadFileName() const override { return BadFileName_; }

    // Where a bad file goes when its own folder takes none: documents/Tarnwick/<name>.
    static std::string FallbackFileName(const std::string& fileName);

private:
    bool OpenIfNeeded();

    TTxtWriter Writer;
    std::string BadFileName_;
    TDataReader* Reader = nullptr;
    int FieldCount = 0;
    bool Opened = false;
    bool CreatedThisRun = false;
    bool HasBadRecords_ = false;
};

} // namespace tarnwick
