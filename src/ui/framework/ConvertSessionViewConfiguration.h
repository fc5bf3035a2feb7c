#pragma once
// Builds the eight controllers of a session, wires their change notices to
// each other, gives them the session's options and their page packages, and
// loads, saves and validates them through one form mapper.
#include "ui/framework/ConvertSessionFormMapper.h"
#include "ui/framework/DataConvertController.h"

#include <array>
#include <memory>

namespace tarnwick {

class TConvertSession;
class TConvertTypeOptions;
class TConvertUIPackage;

// The window side of the session object factory: which controller serves
// which part of a session of a given kind.
class TConvertControllerFactory {
public:
    virtual ~TConvertControllerFactory() = default;
    virtual std::unique_ptr<TDataConvertController> NewSourceSetController(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDataConvertController> NewDestSetController(const TConvertTypeOptions& options) = 0;
    // May be none: the item map part then has no controller.
    virtual std::unique_ptr<TDataConvertController> NewItemMapController(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDataConvertController> NewFieldMapController(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDataConvertController> NewPreviewController(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDataConvertController> NewRowsSelectController() = 0;
    virtual std::unique_ptr<TDataConvertController> NewExecuteController(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDataConvertController> NewMiscController() = 0;
};

class TConvertSessionViewConfiguration {
public:
    enum TPart { SourceSet, DestSet, ItemMap, FieldMap, Preview, RowsSelect, Execute, Misc, PartCount };

    TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                     TConvertControllerFactory& factory);
    ~TConvertSessionViewConfiguration();

    // Null for a part that has no controller.
    TDataConvertController* Controller(TPart part) const { return Controllers[part].get(); }
    TConvertSessionFormMapper& FormMapper() { return Mapper; }
    TConvertSession& Session() const { return Session_; }

    void LoadSessionOptions() { Mapper.LoadSessionOptions(); }
    void SaveSessionOptions() { Mapper.SaveSessionOptions(); }
    bool ValidatePages() { return Mapper.ValidatePages(); }

private:
    // A source change reaches the destination set, item map, field map and
    // preview controllers, in this order; a destination change the item map
    // and field map; a field map change the preview.
    void OnSourceChanged();
    void OnDestChanged();
    void OnFieldMapChanged();

    TConvertSession& Session_;
    std::array<std::unique_ptr<TDataConvertController>, PartCount> Controllers;
    TConvertSessionFormMapper Mapper;
};

} // namespace tarnwick
