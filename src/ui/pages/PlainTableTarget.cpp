/*
 * Drives two target-step pages over shared option objects. The first is a destination page that
 * lists schemas, tables and update-key columns read from the database dictionary of the table
 * destination options. The second is a read-only columns map that shows each source column against
 * the table field it will fill. The destination controller fills its combos in dependency order
 * (schemas, then tables of the chosen schema, then key columns of the chosen table), reacts only
 * to user choices, and mutes its view while it sets controls itself. Saving writes schema, table,
 * load type and key back into the destination options; when the table changes, it also discards
 * the field list and the source's column choice. The map controller rebuilds its grid on every
 * source, destination or load change and counts mapped rows for validation.
 */
#include "ui/pages/PlainTableTarget.h"

#include "dbschema/DBDictionary.h"
#include "dbwrite/ColumnAutoMap.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceSetOptions.h"
#include "log/Log.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/PageUtil.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace tarnwick {
namespace {

// The information box is parented to the window holding the control, or left unparented when no
// control is given.
void Tell(QWidget* near, const QString& text)
{
    Messages().Information(near ? near->window() : nullptr, QStringLiteral("Tarnwick"), text);
}

// The combo's shown text, trimmed; a blank or whitespace-only selection yields an empty string.
std::string Text(const QComboBox* box) { return box->currentText().trimmed().toStdString(); }

} // namespace

int ReadPositionOf(const TSourceOptions& source, int origin)
{
    // Entries are origin indexes as decimal text in read order: with {"3","1"}, origin 1 gives 1,
    // origin 3 gives 0 and origin 2 gives -1.
    const auto& indexes = source.ColumnIndexes;
    // No chosen columns means every column is read in its own order, so the position equals the
    // origin.
    if (indexes.empty())
        return origin;
    const auto found = std::find(indexes.begin(), indexes.end(), std::to_string(origin));
    return found == indexes.end() ? -1 : static_cast<int>(found - indexes.begin());
}

void TPlainTableDestUIPackage::BindControls(QWidget* dialog)
{
    // Controls are found by object name; the methods below use them without null checks, so the
    // dialog must provide each one.
    lblDestSchema = FindControl<QLabel>(dialog, "lblDestSchema");
    cbbDestSchema = FindControl<QComboBox>(dialog, "cbbDestSchema");
    cbbDestTable = FindControl<QComboBox>(dialog, "cbbDestTable");
    btnNewTable = FindControl<QAbstractButton>(dialog, "btnNewTable");
    btnRefreshTables = FindControl<QAbstractButton>(dialog, "btnRefreshTables");
    cbbLoadType = FindControl<QComboBox>(dialog, "cbbLoadType");
    lblUpdateKey = FindControl<QLabel>(dialog, "lblUpdateKey");
    cbbUpdateKey = FindControl<QComboBox>(dialog, "cbbUpdateKey");
}

void TPlainTableDestController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    // Options come either wrapped in a one-item set, whose inner options are used, or as table
    // destination options directly. Anything else leaves Dest null, which turns Dictionary, saving
    // and loading into no-ops.
    auto* set = dynamic_cast<T1ItemDestSetOptions*>(options);
    Dest = set ? dynamic_cast<TTableDestOptions*>(&set->Options()) : dynamic_cast<TTableDestOptions*>(options);
}

void TPlainTableDestController::SetSourceSetOptions(TDataConvertModel* sourceSet)
{
    SourceSet = dynamic_cast<TSourceSetOptions*>(sourceSet);
}

TDBDictionary* TPlainTableDestController::Dictionary() const
{
    // Null means there is no database to read, and the schema, table and key combos then stay
    // empty.
    if (!Dest || !Dest->TableStruct().Factory())
        return nullptr;
    return &Dest->TableStruct().Factory()->GetDictionary();
}

void TPlainTableDestController::InitUI()
{
    auto view = std::make_unique<TDataConvertView>();
    // The reference is taken before the unique_ptr is moved into SetView, after which view is
    // empty; the handlers below capture it.
    TDataConvertView& events = *view;
    SetView(std::move(view));
    TPlainTableDestUIPackage& ui = Ui();
    ui.cbbLoadType->clear();
    for (const char* type : kLoadTypes)
        ui.cbbLoadType->addItem(QString::fromLatin1(type));
    ui.cbbLoadType->setCurrentIndex(0);
    ui.cbbDestTable->setEditable(false);
    ui.cbbUpdateKey->setEditable(false);
    ui.btnNewTable->setToolTip(QStringLiteral("Create New Table"));
    ui.btnRefreshTables->setToolTip(QStringLiteral("Refresh Tables"));
    // Creating a table belongs to the full destination page.
    ui.btnNewTable->setEnabled(false);
    // Order matters: FillTables reads the schema combo's text, and ShowUpdateKey reads the load
    // type just selected.
    FillSchemas();
    FillTables();
    ShowUpdateKey();

    // The handlers hang on activated, which Qt emits only for user choices, so the setCurrentIndex
    // calls inside the fill methods do not cascade into them.
    events.AddMutedEvent(ui.cbbDestSchema, "OnChange", &QComboBox::activated, [this, &events] {
        // A new schema refills the tables with none selected, so FillUpdateKeys then empties the
        // key list until a table is picked.
        FillTables();
        FillUpdateKeys();
        events.NotifyChanged(Ui().cbbDestSchema);
    });
    events.AddMutedEvent(ui.cbbDestTable, "OnChange", &QComboBox::activated, [this, &events] {
        FillUpdateKeys();
        events.NotifyChanged(Ui().cbbDestTable);
    });
    events.AddMutedEvent(ui.cbbLoadType, "OnChange", &QComboBox::activated, [this, &events] {
        ShowUpdateKey();
        events.NotifyChanged(Ui().cbbLoadType);
    });
    events.AddMutedEvent(ui.cbbUpdateKey, "OnChange", &QComboBox::activated,
                         [this, &events] { events.NotifyChanged(Ui().cbbUpdateKey); });
    events.AddMutedEvent(ui.btnRefreshTables, "OnClick", &QAbstractButton::clicked, [this] {
        // The chosen table is kept by name; if it no longer exists, SelectTable finds -1, leaving
        // no table and an empty key list.
        const QString kept = Ui().cbbDestTable->currentText();
        FillTables();
        SelectTable(kept);
    });
}

void TPlainTableDestController::FillSchemas()
{
    TPlainTableDestUIPackage& ui = Ui();
    ui.cbbDestSchema->clear();
    TDBDictionary* dictionary = Dictionary();
    if (!dictionary)
        return;
    const TBusyCursor wait;
    try {
        for (const std::string& schema : dictionary->GetSchemas())
            ui.cbbDestSchema->addItem(QString::fromStdString(schema));
        // The default schema is chosen if listed; otherwise findText returns -1, which std::max
        // turns into the first schema.
        const int index = ui.cbbDestSchema->findText(QString::fromStdString(dictionary->GetDefaultSchema()));
        ui.cbbDestSchema->setCurrentIndex(std::max(0, index));
    } catch (const std::exception& error) {
        // Read errors are logged, not shown, and schemas added before the failure stay listed.
        TLog::Global().Error(std::string("Reading the schemas: ") + error.what());
    }
    // Without schemas the label and combo are hidden, and the empty schema text is what the table
    // and column reads then receive.
    const bool schemas = ui.cbbDestSchema->count() > 0;
    ui.lblDestSchema->setVisible(schemas);
    ui.cbbDestSchema->setVisible(schemas);
}

void TPlainTableDestController::FillTables()
{
    TPlainTableDestUIPackage& ui = Ui();
    ui.cbbDestTable->clear();
    TDBDictionary* dictionary = Dictionary();
    if (!dictionary)
        return;
    const TBusyCursor wait;
    try {
        for (const std::string& table : dictionary->GetTables(Text(ui.cbbDestSchema)))
            ui.cbbDestTable->addItem(QString::fromStdString(table));
    } catch (const std::exception& error) {
        TLog::Global().Error(std::string("Reading the tables: ") + error.what());
    }
    // No table is preselected, so the user must choose one; DoValidate rejects an empty table.
    ui.cbbDestTable->setCurrentIndex(-1);
}

void TPlainTableDestController::SelectTable(const QString& name)
{
    // An unknown name gives -1, which clears the selection; keys are refilled either way to match.
    Ui().cbbDestTable->setCurrentIndex(Ui().cbbDestTable->findText(name));
    FillUpdateKeys();
}

void TPlainTableDestController::FillUpdateKeys()
{
    TPlainTableDestUIPackage& ui = Ui();
    ui.cbbUpdateKey->clear();
    TDBDictionary* dictionary = Dictionary();
    const std::string table = Text(ui.cbbDestTable);
    if (!dictionary || table.empty())
        return;
    const std::string schema = Text(ui.cbbDestSchema);
    const TBusyCursor wait;
    std::vector<std::string> names;
    try {
        // Unique columns come first, then every other field in dictionary order with duplicates
        // skipped: unique [code] and fields [id, name, code] give [code, id, name].
        names = dictionary->GetUniqueColumns(schema, table);
        for (const std::string& field : dictionary->GetFieldNames(schema, table))
            if (std::find(names.begin(), names.end(), field) == names.end())
                names.push_back(field);
    } catch (const std::exception& error) {
        // On a failure, names keeps what was gathered before it, so a partial list may be shown.
        TLog::Global().Error(std::string("Reading the table's fields: ") + error.what());
    }
    for (const std::string& name : names)
        ui.cbbUpdateKey->addItem(QString::fromStdString(name));
    // No key is preselected, so for Update or Upsert the user must pick one before DoValidate
    // passes.
    ui.cbbUpdateKey->setCurrentIndex(-1);
}

void TPlainTableDestController::ShowUpdateKey()
{
    const QString type = Ui().cbbLoadType->currentText();
    // This is an exact, case-sensitive comparison against the two load types that need a key;
    // DoValidate applies the same test.
    const bool keyed = type == QLatin1String("Update") || type == QLatin1String("Upsert");
    Ui().lblUpdateKey->setVisible(keyed);
    Ui().cbbUpdateKey->setVisible(keyed);
}

void TPlainTableDestController::SourceChanged()
{
    if (!SourceSet || !SourceSet->SourceOptions)
        return;
    const QString proposed = QString::fromStdString(SourceSet->SourceOptions->ProposedTableName);
    // Qt::MatchFixedString makes the match case-insensitive, so a proposal "orders" selects a
    // table "ORDERS".
    const int index = Ui().cbbDestTable->findText(proposed, Qt::MatchFixedString);
    if (proposed.isEmpty() || index < 0)
        return;
    {
        // Muted so that the selection and the key refill raise no change events; the braces end
        // the mute before the single ViewChanged below reports the new table.
        const TNestedMute muted(*View());
        Ui().cbbDestTable->setCurrentIndex(index);
        FillUpdateKeys();
    }
    ViewChanged(Ui().cbbDestTable);
}

bool TPlainTableDestController::DoValidate()
{
    TPlainTableDestUIPackage& ui = Ui();
    // Checks run in control order and stop at the first gap, moving focus to that control.
    if (ui.cbbDestTable->currentText().trimmed().isEmpty()) {
        Tell(ui.cbbDestTable, QStringLiteral("select table name"));
        ui.cbbDestTable->setFocus();
        return false;
    }
    const QString type = ui.cbbLoadType->currentText();
    if (type.isEmpty()) {
        Tell(ui.cbbLoadType, QStringLiteral("select load type"));
        ui.cbbLoadType->setFocus();
        return false;
    }
    if ((type == QLatin1String("Update") || type == QLatin1String("Upsert")) &&
        ui.cbbUpdateKey->currentText().trimmed().isEmpty()) {
        Tell(ui.cbbUpdateKey, QStringLiteral("select update key"));
        ui.cbbUpdateKey->setFocus();
        return false;
    }
    return true;
}

void TPlainTableDestController::DoSaveSessionOptions()
{
    if (!Dest)
        return;
    TPlainTableDestUIPackage& ui = Ui();
    const std::string table = Text(ui.cbbDestTable);
    // Computed before the options are overwritten below; a schema change counts too, as does a
    // first save over an empty table name.
    const bool tableChanged = table != Dest->TableOptions().TableName ||
                              Text(ui.cbbDestSchema) != Dest->SchemaOptions().Schema;
    Dest->SchemaOptions().Schema = Text(ui.cbbDestSchema);
    Dest->TableOptions().Schema = Dest->SchemaOptions().Schema;
    Dest->TableOptions().TableName = table;
    Dest->TableOptions().LoadType = Text(ui.cbbLoadType);
    // isHidden reflects the explicit hide from ShowUpdateKey even before the dialog is shown, so a
    // key is saved only for Update or Upsert.
    Dest->TableOptions().UpdateKey = ui.cbbUpdateKey->isHidden() ? std::string() : Text(ui.cbbUpdateKey);
    if (tableChanged) {
        // A field list made for another table would send its columns here.
        Dest->ClearDestItems();
        if (SourceSet && SourceSet->SourceOptions) {
            // The source's column choice was made for the old table, so it is reset to read all
            // columns and match them by name.
            SourceSet->SourceOptions->MapColumns = false;
            SourceSet->SourceOptions->ColumnIndexes.clear();
            SourceSet->SourceOptions->SelectedColumnNames.clear();
        }
    }
    // AfterLoad runs only when a table is set, and it runs under a busy cursor.
    if (table.empty())
        return;
    const TBusyCursor wait;
    Dest->AfterLoad();
}

void TPlainTableDestController::DoLoadSessionOptions()
{
    if (!Dest)
        return;
    TPlainTableDestUIPackage& ui = Ui();
    // The whole load is muted so that setting controls fires no change events.
    const TNestedMute muted(*View());
    const QString schema = QString::fromStdString(Dest->SchemaOptions().Schema);
    // The schema is switched only when the session names one that differs; an unlisted saved
    // schema falls back to the first, and the tables are refilled for it.
    if (!schema.isEmpty() && ui.cbbDestSchema->currentText() != schema) {
        const int index = ui.cbbDestSchema->findText(schema);
        ui.cbbDestSchema->setCurrentIndex(index >= 0 ? index : 0);
        FillTables();
    }
    // SelectTable also refills the keys, which must happen before the saved key is looked up
    // below.
    SelectTable(QString::fromStdString(Dest->TableOptions().TableName));
    const QString type = QString::fromStdString(EffectiveLoadType(Dest->TableOptions().LoadType));
    // The load type is looked up case-insensitively, falling back to the first type when unlisted.
    ui.cbbLoadType->setCurrentIndex(std::max(0, ui.cbbLoadType->findText(type, Qt::MatchFixedString)));
    ShowUpdateKey();
    // A saved key not among the table's columns gives -1 and leaves no key selected.
    ui.cbbUpdateKey->setCurrentIndex(ui.cbbUpdateKey->findText(QString::fromStdString(Dest->TableOptions().UpdateKey)));
}

// ---- the columns map

void TPlainFieldMapController::SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest)
{
    // Either cast may yield null; Refresh then shows no rows (null Source) or matches against an
    // empty field list (null Dest).
    Source = dynamic_cast<TSourceOptions*>(source);
    Dest = dynamic_cast<TTableDestOptions*>(dest);
}

void TPlainFieldMapController::InitUI()
{
    SetView(std::make_unique<TDataConvertView>());
    auto& ui = Package<TFieldMapUIPackage>();
    // Only a QTableWidget grid is set up, and Refresh returns early for any other kind.
    if (auto* grid = qobject_cast<QTableWidget*>(ui.grdFields)) {
        grid->setColumnCount(3);
        grid->setHorizontalHeaderLabels({QStringLiteral("Include"), QStringLiteral("File Column"),
                                         QStringLiteral("Table Field")});
        // Each include cell is only enabled, not user-checkable, in Refresh, so the whole map is
        // display-only.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setVisible(false);
    }
    // Choosing columns belongs to the full field map page.
    ui.btnSelectAll->setEnabled(false);
    ui.btnSelectNone->setEnabled(false);
    if (ui.cbMapColumns)
        ui.cbMapColumns->setVisible(false);
}

std::vector<std::string> TPlainFieldMapController::TableFields() const
{
    // An empty list stands for no destination, no table chosen, no factory or a failed read, and
    // the error is dropped.
    if (!Dest || Dest->TableOptions().TableName.empty() || !Dest->TableStruct().Factory())
        return {};
    try {
        return Dest->TableStruct().Factory()->GetDictionary().GetFieldNames(Dest->SchemaOptions().Schema,
                                                                            Dest->TableOptions().TableName);
    } catch (const std::exception&) {
        return {};
    }
}

void TPlainFieldMapController::DestChanged()
{
    Refresh();
}

void TPlainFieldMapController::Refresh()
{
    auto* grid = qobject_cast<QTableWidget*>(Package<TFieldMapUIPackage>().grdFields);
    if (!grid)
        return;
    const std::vector<std::string> source = Source ? Source->OriginColumnNames : std::vector<std::string>();
    // A session with a field list of its own is run with it; otherwise by names.
    std::vector<std::string> table = TableFields();
    // MatchColumnsByName gives, for each source row, an index into table or -1; this is used
    // unless the destination has its own field list.
    TColumnMatch match = MatchColumnsByName(source, table);
    // With its own field list, a row maps to the destination field at its read position: indexes
    // {"1","0"} and fields [x, y] give row 0 y and row 1 x. Unread rows, or rows past the list,
    // get -1.
    if (Dest && Dest->GetDestFieldCount() > 0) {
        table = Dest->DestFields;
        for (std::size_t row = 0; row < source.size() && row < match.TableColumn.size(); ++row) {
            const int position = ReadPositionOf(*Source, static_cast<int>(row));
            match.TableColumn[row] = position >= 0 && position < Dest->GetDestFieldCount() ? position : -1;
        }
    }
    grid->setRowCount(static_cast<int>(source.size()));
    // Mapped counts the rows shown as included, and DoValidate relies on it.
    Mapped = 0;
    for (std::size_t row = 0; row < source.size(); ++row) {
        // Rows past the match's length count as unmatched.
        const int field = row < match.TableColumn.size() ? match.TableColumn[row] : -1;
        const bool included = field >= 0;
        Mapped += included ? 1 : 0;
        auto* include = new QTableWidgetItem;
        include->setCheckState(included ? Qt::Checked : Qt::Unchecked);
        include->setFlags(Qt::ItemIsEnabled);
        // setItem hands each new item to the grid, replacing the items from the previous refresh.
        grid->setItem(static_cast<int>(row), 0, include);
        grid->setItem(static_cast<int>(row), 1, new QTableWidgetItem(QString::fromStdString(source[row])));
        grid->setItem(static_cast<int>(row), 2,
                      new QTableWidgetItem(included ? QString::fromStdString(table[static_cast<std::size_t>(field)])
                                                    : QString()));
    }
    grid->resizeColumnToContents(1);
}

bool TPlainFieldMapController::DoValidate()
{
    // Refreshed first so that Mapped reflects the current source and destination options, not a
    // stale grid.
    Refresh();
    if (Mapped > 0)
        return true;
    auto& ui = Package<TFieldMapUIPackage>();
    Tell(ui.grdFields, QStringLiteral("please select table fields."));
    ui.grdFields->setFocus();
    return false;
}

} // namespace tarnwick
