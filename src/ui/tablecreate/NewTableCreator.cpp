#include "ui/tablecreate/NewTableCreator.h"

#include "connection/SqlExecutor.h"
#include "dbschema/DBDictionary.h"
#include "dbschema/TableCreator.h"
#include "dbschema/TableStruct.h"
#include "ui/framework/MessageService.h"
#include "ui/tablecreate/CreateTableDlg.h"

#include <QWidget>

namespace tarnwick {
namespace {

struct TCatalogue {
    std::vector<std::string> Schemas;
    std::string Default;
    std::unique_ptr<TTableInfo> Table;
};

void ReadSchemas(TDBDictionary& dictionary, TCatalogue& found)
{
    if (!dictionary.SupportsSchemas())
        return;
    found.Schemas = dictionary.GetSchemas();
    found.Default = dictionary.GetDefaultSchema();
}

} // namespace

TNewTableCreator::TNewTableCreator(TDBSchemaSource& factory, TDBRunner runner, QWidget* dialogParent)
    : Factory(factory), Runner(runner ? std::move(runner) : TDBRunner(RunHere)),
      DialogParent(dialogParent), Dlg(new TCreateTableDlg(dialogParent))
{
    connect(Dlg, &TCreateTableDlg::creationFinished, this, [this](bool created) {
        if (!created)
            return;
        Created = Dlg->TableName();
        emit tableCreated(Created);
    });
}

TNewTableCreator::~TNewTableCreator() { delete Dlg.data(); }

bool TNewTableCreator::PrepareBuilder()
{
    if (Dlg->isVisible() || Dlg->Creating())
        return false;
    auto creator = NewTableCreator(Factory.GetDBType());
    if (!creator) {
        Messages().Information(DialogParent, QStringLiteral("Create Table"),
                               "No table builder for the database type " + QString::fromStdString(Factory.GetDBType()));
        return false;
    }
    TConnection* connection = Factory.GetDictionary().Connection();
    auto kit = std::make_shared<TKit>();
    kit->Executor = std::make_unique<TUniSqlExecutor>(connection);
    kit->Creator = std::move(creator);
    kit->Creator->SetSqlExecutor(kit->Executor.get());
    Dlg->SetTableCreator(nullptr);
    Kit = kit;
    Dlg->SetTableCreator(Kit->Creator.get());
    // The dialog's work keeps the builder until it ends: a window closed
    // meanwhile must not take it from under the worker.
    Dlg->SetConnection(connection, [runner = Runner, kit](TDBJob job, TDBDone done) {
        runner([job, kit] { job(); }, std::move(done));
    });
    return true;
}

void TNewTableCreator::CreateTable(const QString& schema, const std::string& tableName,
                                   const std::vector<std::pair<std::string, std::string>>& fields)
{
    if (!PrepareBuilder())
        return;
    auto found = std::make_shared<TCatalogue>();
    TDBDictionary* dictionary = &Factory.GetDictionary();
    Runner([dictionary, found] { ReadSchemas(*dictionary, *found); },
           [this, found, schema, tableName, fields](const QString& error) {
               if (!error.isEmpty()) {
                   Messages().Error(DialogParent, QStringLiteral("Error"), error);
                   return;
               }
               Dlg->SetSchemas(found->Schemas, schema.isEmpty() ? found->Default : schema.toStdString());
               Dlg->FillFromFields(tableName, fields);
               Dlg->SetViewOnly(false);
               Dlg->ViewForm();
               Dlg->open();
           });
}

void TNewTableCreator::ShowTableStruct(const QString& schema, const QString& table)
{
    if (!PrepareBuilder())
        return;
    auto found = std::make_shared<TCatalogue>();
    TDBDictionary* dictionary = &Factory.GetDictionary();
    const std::string schemaName = schema.toStdString();
    const std::string tableName = table.toStdString();
    Runner(
        [dictionary, found, schemaName, tableName] {
            ReadSchemas(*dictionary, *found);
            found->Table = dictionary->GetTableInfo(schemaName, tableName);
        },
        [this, found](const QString& error) {
            if (!error.isEmpty()) {
                Messages().Error(DialogParent, QStringLiteral("Error"), error);
                return;
            }
            Dlg->SetSchemas(found->Schemas, found->Table->Schema);
            Dlg->FillFromTableInfo(*found->Table);
            Dlg->SetViewOnly(true);
            Dlg->ViewForm();
            Dlg->open();
        });
}

} // namespace tarnwick
