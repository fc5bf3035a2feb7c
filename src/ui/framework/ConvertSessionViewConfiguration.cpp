#include "ui/framework/ConvertSessionViewConfiguration.h"

#include "session/ConvertSession.h"
#include "session/SessionSides.h"
#include "ui/framework/UIPackage.h"

namespace tarnwick {

// Builds one controller per session part from the factory and hooks the change notices of the
// source set, destination set and field map to the handlers below. It then gives every controller
// its session options, and only then initialises each one with its page package. Controllers enter
// the form mapper in part order, so load, save and validate go from the source set to misc. The
// destructor clears the notices, because they capture this object.
TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TConvertControllerFactory& factory)
    : Session_(session)
{
    const TConvertTypeOptions& type = session.ConvertTypeOptions();
    Controllers[SourceSet] = factory.NewSourceSetController(type);
    // Only three parts get a notice. On the others NotifyChanged returns at once, and the options'
    // change hook is skipped with it.
    Controllers[SourceSet]->OnChanged = [this](QObject*) { OnSourceChanged(); };
    Controllers[DestSet] = factory.NewDestSetController(type);
    Controllers[DestSet]->OnChanged = [this](QObject*) { OnDestChanged(); };
    Controllers[ItemMap] = factory.NewItemMapController(type);
    Controllers[FieldMap] = factory.NewFieldMapController(type);
    Controllers[FieldMap]->OnChanged = [this](QObject*) { OnFieldMapChanged(); };
    Controllers[Preview] = factory.NewPreviewController(type);
    Controllers[RowsSelect] = factory.NewRowsSelectController();
    Controllers[Execute] = factory.NewExecuteController(type);
    Controllers[Misc] = factory.NewMiscController();

    // A missing item map controller is left out of the mapper; the other parts keep their enum
    // order.
    for (const auto& controller : Controllers) {
        if (controller)
            Mapper.AddController(controller.get());
    }

    // Only the item map is checked for null. Every other factory method must return a controller,
    // or these calls dereference null.
    Controllers[SourceSet]->SetOptions(&session.SourceSetOptions());
    Controllers[DestSet]->SetOptions(&session.DestSetOptions());
    Controllers[DestSet]->SetSourceSetOptions(&session.SourceSetOptions());
    if (Controllers[ItemMap])
        Controllers[ItemMap]->SetOptions(&session.ItemMapOptions());
    // The field map and preview start on whichever source and destination are current when the
    // configuration is built.
    TSourceOptionsBase* firstSource = session.SourceSetOptions().CurrentSourceOptions();
    TDestOptionsBase* firstDest = session.DestSetOptions().CurrentDestOptions();
    Controllers[FieldMap]->SetItemOptions(firstSource, firstDest);
    Controllers[Preview]->SetItemOptions(firstSource, firstDest);
    Controllers[RowsSelect]->SetOptions(&session.RowsSelectOptions());
    Controllers[Execute]->SetSession(&session);
    Controllers[Misc]->SetOptions(&session.MiscOptions());

    // Maps each TPart index to its package part, so the entries must follow the TPart enum's
    // order.
    const TConvertUIPackage::TPart packageOf[PartCount] = {
        TConvertUIPackage::SourceSet, TConvertUIPackage::DestSet,    TConvertUIPackage::ItemMap,
        TConvertUIPackage::FieldMap,  TConvertUIPackage::Preview,    TConvertUIPackage::RowsSelect,
        TConvertUIPackage::Execute,   TConvertUIPackage::Misc};
    // Initialize comes last, once every controller has its options and notice in place.
    for (int part = 0; part < PartCount; ++part) {
        if (Controllers[part])
            Controllers[part]->Initialize(package.Part(packageOf[part]));
    }
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration()
{
    // The notices point into this object.
    for (const auto& controller : Controllers) {
        if (controller)
            controller->OnChanged = nullptr;
    }
}

void TConvertSessionViewConfiguration::OnSourceChanged()
{
    // The destination set is told first, then the item map, field map and preview, in this fixed
    // order.
    for (TPart part : {DestSet, ItemMap, FieldMap, Preview}) {
        if (Controllers[part])
            Controllers[part]->SourceChanged();
    }
}

void TConvertSessionViewConfiguration::OnDestChanged()
{
    for (TPart part : {ItemMap, FieldMap}) {
        if (Controllers[part])
            Controllers[part]->DestChanged();
    }
}

void TConvertSessionViewConfiguration::OnFieldMapChanged()
{
    if (Controllers[Preview])
        Controllers[Preview]->FieldMapChanged();
}

} // namespace tarnwick
