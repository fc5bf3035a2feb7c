#pragma once
// The options of one source item: which columns are read in which order, the
// names and first rows sampled from the source, and the data reader the
// converter pulls from. TFileSourceOptions adds the file (or URL, downloaded on loading).
#include "jsonsource/PartColumnDataReader.h"
#include "platform/DataReader.h"
#include "platform/SampleRows.h"
#include "session/SessionSides.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;

class TSourceOptions : public TSourceOptionsBase {
public:
    TSourceOptions();
    ~TSourceOptions() override;

    // "SetType1To1", or the set type of an N-item set; not saved.
    std::string SetType = "SetType1To1";
    std::string ItemName;
    std::string ProposedTableName;
    bool MapColumns = false;
    // Selected columns as 0-based decimal indexes into OriginColumnNames, in reading order.
    std::vector<std::string> ColumnIndexes;
    std::vector<std::string> SelectedColumnNames;
    std::vector<std::string> OriginColumnNames;
    // Up to ten rows of source values in origin column order.
    TSampleRows SampleRows;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Reads the source's structure: its column names and the first rows.
    void AfterLoad() override;

    // The reader itself, or a column selector over it when the selection is not
    // all columns in their own order. The selector of an earlier call is replaced.
    virtual TDataReader* DataReader();
    virtual void CreateDataReader() = 0;
    virtual void ConfigDataReader() = 0;
    virtual void PrepareRead() { ConfigDataReader(); }
    virtual std::vector<std::string> NewSelectedOriginNames() const;
    virtual void CheckColumnIndexes();
    virtual bool CanMapByNames() const { return true; }
    virtual void BeforePrepare() {}
    // The exact name first, else the first name equal without regard to case; -1 when absent.
    virtual int IndexOfColumn(const std::string& name) const;
    virtual std::string GetSourceDesc() const = 0;
    virtual void SetSourceItem(const std::string& path) = 0;
    virtual void SetParam(const std::string& name, const std::string& value) = 0;
    virtual std::string GetParam(const std::string& name) const = 0;

    // Reads the structure, completes the selection and configures the reader for a run.
    void PrepareConvert();
    void SelectAllColumns();
    // SampleRows laid out as the selection reads them (an unknown column gives
    // empty texts), so that samples line up with the selected fields.
    TSampleRows SelectedSampleRows() const;

protected:
    // The owned reader, created on first use.
    TDataReader& Reader();

private:
    bool SelectionIsWholeSource() const;

    std::unique_ptr<TDataReader> OwnReader;
    TPartColumnDataReaderAdapter ColumnReaderAdapter;

protected:
    void SetOwnReader(std::unique_ptr<TDataReader> reader) { OwnReader = std::move(reader); }
};

class TFileSourceOptions : public TSourceOptions {
public:
    std::string SourceFile;
    std::string SourceUrl;
    // Set by the folder choice for each file; not saved.
    bool FileNameAsColumn = false;
    bool WithoutExt = false;

    // Whether the program runs with its window: then a URL is downloaded on
    // loading only when the local file is missing. Set by the application.
    static inline bool WindowedRun = false;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // Downloads SourceUrl into SourceFile when set (always on the command line);
    // fails with "Download exception: " + the reason.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void ConfigDataReader() override;
    void CheckColumnIndexes() override {}
    std::string GetSourceDesc() const override;
    std::string GetSourceItemName() const override;
    std::string GetSourceFile() const override { return SourceFile; }
    void SetSourceItem(const std::string& path) override { SetSourceFile(path); }
    void SetParam(const std::string& name, const std::string& value) override;
    std::string GetParam(const std::string& name) const override;
    virtual void SetSourceFile(const std::string& path);

    void DownloadSourceUrl();
    // "SourceFile", or the old "DataFile" when that is empty.
    static std::string ReadSourceFileKey(const TIniFile& ini, const std::string& section);
};

} // namespace tarnwick
