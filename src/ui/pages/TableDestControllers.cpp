/*
 * Connects the destination pages to their options: the schema and table controllers each show one
 * part of a TTableDestOptions, the table destination controller owns both and chains their
 * changes, and the destination set controller wraps one table destination. SetOptions hands each
 * sub-controller its part of the options and the schema source taken from the table struct, while
 * the source set gives the table controller the current source. A schema change makes the table
 * view follow it before the table part reports. A table change is passed on only after
 * DescribeThen has read the table's columns, through TCatalogueReads when set, otherwise at once.
 */
#include "ui/pages/TableDestControllers.h"

#include "dbwrite/DestTableOptions.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/pages/CatalogueReads.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/pages/DestTableViews.h"

#include <optional>

namespace tarnwick {
namespace {

// Gives the options as T or throws, naming the expected type and the real class, or "nil" when
// options is null: dynamic_cast of a null pointer yields null, so a null pointer reaches the
// throw.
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

// Valid only after InitUI has set a TDestSchemaView, since the static_cast checks nothing.
TDestSchemaView& TDestSchemaController::SchemaView() const { return static_cast<TDestSchemaView&>(*View()); }

void TDestSchemaController::InitUI()
{
    // Without a schema source the view gets no dictionary.
    SetView(std::make_unique<TDestSchemaView>(Package<TDestSchemaUIPackage>(),
                                              Factory ? &Factory->GetDictionary() : nullptr));
}

void TDestSchemaController::DoLoadSessionOptions()
{
    TMutedEventsScope muted(SchemaView());
    SchemaView().SelectSchema(SchemaOptions().Schema);
}

// Only the schema name is saved here; TTableDestController::DoSaveSessionOptions copies it on into
// the table options.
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
    // Before InitUI there is no view, and InitUI hands Source on then, so this may be called
    // before or after initialization.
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
    // The view is given a callback that reports the change with no sender.
    TableView().ProposeTable([this] { ViewChanged(nullptr); });
}

void TDestTableController::DoLoadSessionOptions()
{
    TDestTableView& view = TableView();
    TMutedEventsScope muted(view);
    view.SelectLoadType(TableOptions().LoadType);
    view.SetUpdateKey(TableOptions().UpdateKey);
    // The load type and update key are set before the table is opened, and the stored table name
    // is trimmed first.
    view.OpenTable(TableOptions().Schema, TrimText(TableOptions().TableName));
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
    // AddSubController keeps the controller and returns it, so these raw pointers are left to the
    // base to own; the schema part is added before the table part.
    Schema = static_cast<TDestSchemaController*>(&AddSubController(std::make_unique<TDestSchemaController>()));
    Table = static_cast<TDestTableController*>(&AddSubController(std::make_unique<TDestTableController>()));
    // A new schema is the table part's to follow before the change goes on.
    Schema->OnChanged = [this](QObject* sender) {
        Table->TableView().FollowSchema(DestOptions().SchemaOptions().Schema,
                                        [this, sender] { Table->ViewChanged(sender); });
    };
    // So is a new table's description, so that the field map sees its fields.
    Table->OnChanged = [this](QObject* sender) { DescribeThen([this, sender](bool) { ViewChanged(sender); }); };
}

TTableDestOptions& TTableDestController::DestOptions() const
{
    return OptionsAs<TTableDestOptions>(Options, "TTableDestOptions");
}

void TTableDestController::SetOptions(TDataConvertModel* options)
{
    // The base stores Options first so that DestOptions can cast it; any other options type throws
    // here.
    TDataConvertController::SetOptions(options);
    TTableDestOptions& dest = DestOptions();
    // Both parts list from the one schema source of the table struct.
    TDBSchemaSource* factory = dest.TableStruct().Factory();
    Schema->SetOptions(&dest.SchemaOptions());
    Schema->SetSchemaSource(factory);
    Table->SetOptions(&dest.TableOptions());
    Table->SetSchemaSource(factory);
}

void TTableDestController::SetSourceSetOptions(TDataConvertModel* sourceSet)
{
    // A sourceSet of another type leaves SourceSet null, and CurrentSource then gives null.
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
    // Sent again now that the table view exists to receive it.
    Table->SetSourceOptions(CurrentSource());
}

void TTableDestController::SourceChanged()
{
    Table->SetSourceOptions(CurrentSource());
    // The source is updated before the table part proposes a table for it.
    Table->SourceChanged();
}

void TTableDestController::DoSaveSessionOptions()
{
    TTableDestOptions& dest = DestOptions();
    // Only the schema is copied here; the schema and table parts save their own fields.
    dest.TableOptions().Schema = dest.SchemaOptions().Schema;
}

void TTableDestController::SetReads(TCatalogueReads* reads)
{
    Reads = reads;
    // Needs the table view, so call this only after initialization.
    Table->TableView().SetReads(reads);
}

bool TTableDestController::Described() const { return DestOptions().Described(); }

// A failed read leaves no table described, so that the next try reads again.
void TTableDestController::DescribeThen(std::function<void(bool described)> then)
{
    TTableDestOptions& dest = DestOptions();
    const auto read = dest.ColumnsRead();
    // When there is nothing to read, or the table is already described, `then` runs at once with
    // true.
    if (dest.Described() || !read) {
        if (!read)
            dest.AfterLoad();   // clears the description: no table is named, nothing to read
        then(true);
        return;
    }
    if (Reads) {
        // The read lambda runs against the dictionary through Reads. The callback fetches the
        // options again instead of keeping the reference taken above. An empty result clears the
        // table struct and gives false; otherwise Describe's result decides.
        Reads->Read<std::optional<TTableColumns>>(
            [read](TDBDictionary& dictionary) { return std::optional<TTableColumns>(read(dictionary)); },
            [this, then](const std::optional<TTableColumns>& columns) {
                TTableDestOptions& dest = DestOptions();
                if (!columns)
                    dest.TableStruct().Clear();
                then(columns && dest.Describe(*columns));
            });
        return;
    }
    // Without Reads, AfterLoad reads at once under a busy cursor; on failure the error is shown,
    // the struct is cleared and `then` gets false.
    bool described = true;
    {
        TBusyCursor busy;
        try {
            dest.AfterLoad();
        } catch (const std::exception& error) {
            ShowReadError(QString::fromUtf8(error.what()));
            dest.TableStruct().Clear();
            described = false;
        }
    }
    then(described);
}

// ---- destination set

T1ItemDestSetController::T1ItemDestSetController()
{
    // The single sub-controller, to which options and the source set are handed on.
    TableDest = static_cast<TTableDestController*>(&AddSubController(std::make_unique<TTableDestController>()));
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    // Throws unless options is a T1ItemDestSetOptions.
    auto& set = OptionsAs<T1ItemDestSetOptions>(options, "T1ItemDestSetOptions");
    TableDest->SetOptions(&set.Options());
}

void T1ItemDestSetController::SetSourceSetOptions(TDataConvertModel* sourceSet)
{
    TableDest->SetSourceSetOptions(sourceSet);
}

// The table destination gets this controller's whole UI package.
void T1ItemDestSetController::InitUIForSubControllers() { TableDest->Initialize(UIPackage()); }

void T1ItemDestSetController::SourceChanged() { TableDest->SourceChanged(); }

} // namespace tarnwick
