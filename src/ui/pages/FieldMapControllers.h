#pragma once
// The field map controller: fills the grid from the source's columns and the
// table's fields, maps them automatically when the destination changes, and
// loads and saves the map as the source's column selection and the
// destination's fields.
#include "ui/framework/DataConvertController.h"

namespace tarnwick {

class TSourceOptions;
class TTableDestOptions;
class TTableFieldMapView;

class TFieldMapController : public TDataConvertController {
public:
    // Set by the view configuration; the source must be a TSourceOptions and
    // the destination a TTableDestOptions, else they count as none.
    void SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest) override;
    // The rows again, one per source column.
    void SourceChanged() override;
    // The rows, the table's fields, then the automatic map.
    void DestChanged() override;

    TTableFieldMapView& MapView() const;

protected:
    void InitUI() override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

    void FillRows();
    TSourceOptions* Source = nullptr;
    TTableDestOptions* Dest = nullptr;
};

// Checks the update key against the map.
class TTableFieldMapController : public TFieldMapController {
protected:
    bool DoValidate() override;
};

} // namespace tarnwick
