#include "ui/pages/TableDestControllers.h"

#include "dbwrite/DestTableOptions.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/pages/DestTableViews.h"

namespace tarnwick {
namespace {

template <class T>
T& OptionsAs(TDataConvertModel* options, const char* expected)
{
    if (auto* typed = dynamic_cast<T*>(options))
        return *typed;
    throw Exception(std::string("Cast Error: TDataConvertModel to ") + expected + ", Real type: " +
                    (options ? options->ClassName() : std::string("nil")));
}

} // namespace

// ---- schema

TDestSchemaOptions& TDestSchemaController::SchemaOptions() const
{
    return OptionsAs<TDestSchemaOptions>(Options, "TDestSchemaOptions");
}

TDestSchemaView& TDestSchemaController::SchemaView() const { return static_cast<TDestSchemaView&>(*View()); }

void TDestSchemaController::InitUI()
{
    SetView(std::make_unique<TDestSchemaView>(Package<TDestSchemaUIPackage>(),
                                              Factory ? &Factory->GetDictionary() : nullptr));
}

void TDestSchemaController::DoLoadSessionOptions()
{
    TMutedEventsScope muted(SchemaView());
    SchemaView().SelectSchema(SchemaOptions().Schema);
}

void TDestSchemaController::DoSaveSessionOptions() { SchemaOptions().Schema = SchemaView().SchemaName(); }

// ---- table

TDestTableOptions& TDestTableController::TableOptions() const
{
    return OptionsAs<TDestTableOptions>(Options, "TDestTableOptions");
}

TDestTableView& TDestTableController::TableView() const { return static_cast<TDestTableView&>(*View()); }

void TDestTableController::SetSourceOptions(TSourceOptions* source)
{
    Source = source;
    if (View())
        TableView().SetSourceOptions(source);
}

void TDestTableController::InitUI()
{
    SetView(std::make_unique<TDestTableView>(Package<TDestTableUIPackage>(), Factory));
    TableView().SetSourceOptions(Source);
}

void TDestTableController::SourceChanged()
{
    TableView().ProposeTable([this] { ViewChanged(nullptr); });
}

void TDestTableController::DoLoadSessionOptions()
{
    TDestTableView& view = TableView();
    TMutedEventsScope muted(view);
    view.SetSchema(TableOptions().Schema);
    view.SelectTable(TrimText(TableOptions().TableName));
    view.SelectLoadType(TableOptions().LoadType);
    view.SetUpdateKey(TableOptions().UpdateKey);
}

void TDestTableController::DoSaveSessionOptions()
{
    const TDestTableView& view = TableView();
    TableOptions().Schema = view.Schema();
    TableOptions().TableName = view.TableName();
    TableOptions().LoadType = view.LoadType();
    TableOptions().UpdateKey = view.UpdateKey();
}

// ---- table destination

TTableDestController::TTableDestController()
{
    Schema = static_cast<TDestSchemaController*>(&AddSubController(std::make_unique<TDestSchemaController>()));
    Table = static_cast<TDestTableController*>(&AddSubController(std::make_unique<TDestTableController>()));
    // A new schema is the table part's to follow before the change goes on.
    Schema->OnChanged = [this](QObject* sender) {
        Table->TableView().FollowSchema(DestOptions().SchemaOptions().Schema,
                                        [this, sender] { Table->ViewChanged(sender); });
    };
}

TTableDestOptions& TTableDestController::DestOptions() const
{
    return OptionsAs<TTableDestOptions>(Options, "TTableDestOptions");
}

void TTableDestController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    TTableDestOptions& dest = DestOptions();
    TDBSchemaSource* factory = dest.TableStruct().Factory();
    Schema->SetOptions(&dest.SchemaOptions());
    Schema->SetSchemaSource(factory);
    Table->SetOptions(&dest.TableOptions());
    Table->SetSchemaSource(factory);
}

void TTableDestController::SetSourceSetOptions(TDataConvertModel* sourceSet)
{
    SourceSet = dynamic_cast<TSourceSetOptionsBase*>(sourceSet);
    Table->SetSourceOptions(CurrentSource());
}

TSourceOptions* TTableDestController::CurrentSource() const
{
    return SourceSet ? dynamic_cast<TSourceOptions*>(SourceSet->CurrentSourceOptions()) : nullptr;
}

void TTableDestController::InitUIForSubControllers()
{
    auto& package = Package<TTableDestUIPackage>();
    Schema->Initialize(&package.Schema);
    Table->Initialize(&package.Table);
    Table->SetSourceOptions(CurrentSource());
}

void TTableDestController::SourceChanged()
{
    Table->SetSourceOptions(CurrentSource());
    Table->SourceChanged();
}

void TTableDestController::DoSaveSessionOptions()
{
    TTableDestOptions& dest = DestOptions();
    dest.TableOptions().Schema = dest.SchemaOptions().Schema;
    const TTableStruct& described = dest.TableStruct();
    const std::string table = TrimText(dest.TableOptions().TableName);
    if (described.TableName == table && described.Schema == TrimText(dest.SchemaOptions().Schema))
        return;
    TBusyCursor busy;
    try {
        dest.AfterLoad();
    } catch (const std::exception& error) {
        TLog::Global().Error(error.what());
        Messages().Error(nullptr, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    }
}

// ---- destination set

T1ItemDestSetController::T1ItemDestSetController()
{
    TableDest = static_cast<TTableDestController*>(&AddSubController(std::make_unique<TTableDestController>()));
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    auto& set = OptionsAs<T1ItemDestSetOptions>(options, "T1ItemDestSetOptions");
    TableDest->SetOptions(&set.Options());
}

void T1ItemDestSetController::SetSourceSetOptions(TDataConvertModel* sourceSet)
{
    TableDest->SetSourceSetOptions(sourceSet);
}

void T1ItemDestSetController::InitUIForSubControllers() { TableDest->Initialize(UIPackage()); }

void T1ItemDestSetController::SourceChanged() { TableDest->SourceChanged(); }

} // namespace tarnwick
