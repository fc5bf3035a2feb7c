#pragma once
// The conversion item's views of the real option objects: the JSON source
// options and the table destination options.
#include "convert/ConvertItem.h"
#include "dbschema/TableStruct.h"

namespace tarnwick {

class TSourceOptions;
class TDestOptions;

class TSourceOptionsView : public TItemSourceOptions {
public:
    explicit TSourceOptionsView(TSourceOptions& options) : Options(options) {}   // not owned
    TSourceOptions& Target() const { return Options; }

    void PrepareConvert() override;
    TDataReader* DataReader() override;
    std::string GetDescription() const override;
    const TTableStruct* TableStruct() const override;
    TSampleRows SampleRows() const override;
    int SelectedColumnCount() const override;
    int OriginColumnCount() const override;
    std::string GetSourceDesc() const override;
    std::string GetSourceFile() const override;
    std::string GetSourceItemName() const override;

private:
    TSourceOptions& Options;
    // The selected columns by name, for writers that lay out their file by the source.
    TTableStruct Table;
};

class TDestOptionsView : public TItemDestOptions {
public:
    explicit TDestOptionsView(TDestOptions& options) : Options(options) {}   // not owned
    TDestOptions& Target() const { return Options; }

    void PrepareConvert() override;
    TDataWriter* DataWriter() override;
    std::string GetDescription() const override;
    bool NeedWriteData() const override;
    std::string GetDestName() const override;
    bool InSet() const override;
    bool IsFirstItem() const override;
    bool IsLastItem() const override;
    std::vector<int> FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields) override;

private:
    TDestOptions& Options;
};

} // namespace tarnwick
