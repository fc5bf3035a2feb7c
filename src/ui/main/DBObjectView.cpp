/*
 * Drives the database object tree: a model with one root holding Tables and Views folders, a
 * schema box, and five context-menu actions. Filling, refreshing and dropping run their dictionary
 * calls on the shared background work and apply the results on the GUI thread. Clear bumps a
 * generation counter, which makes the results of an earlier fill or refresh discard themselves. A
 * refresh asked for while the work is busy is remembered and started once the work goes idle. The
 * actions stay disabled until a fill succeeds, and the table-only ones then follow the current
 * node.
 */
#include "ui/main/DBObjectView.h"

#include "connection/SqlExecutor.h"
#include "convert/DBObjectFactory.h"
#include "dbschema/DBDictionary.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/main/MainMessages.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace tarnwick {
namespace {

// Kinds start at 1, so a node without KindRole data, read as 0 by toInt, matches none of them.
enum TNodeKind { nkRoot = 1, nkFolder, nkTable, nkView };
// Each node stores its kind under this role beside its text. The selection helpers read it to tell
// tables from views, folders and the root.
constexpr int KindRole = Qt::UserRole + 1;

QIcon NodeIcon(TNodeKind kind)
{
    // nkView, and any other value, falls through to the link icon.
    const QStyle::StandardPixmap pixmap = kind == nkRoot     ? QStyle::SP_DriveHDIcon
                                          : kind == nkFolder ? QStyle::SP_DirIcon
                                          : kind == nkTable  ? QStyle::SP_FileIcon
                                                             : QStyle::SP_FileLinkIcon;
    return QApplication::style()->standardIcon(pixmap);
}

QStandardItem* NewNode(const QString& text, TNodeKind kind)
{
    auto* item = new QStandardItem(NodeIcon(kind), text);
    item->setEditable(false);
    item->setData(kind, KindRole);
    return item;
}

QAction* NewAction(QObject* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

// Lets the worker's statement be cancelled by a stop request.
struct TCancelOnStop {
    // For the lifetime of this object, a stop request on the task cancels the statement running on
    // the connection. A null connection makes the hook do nothing.
    TCancelOnStop(TTaskContext& context, TConnection* connection)
        : Hook(context, [connection] { if (connection) connection->Cancel(); })
    {
    }
    TScopedStopHook Hook;
};

} // namespace

TDBObjectView::TDBObjectView(QTreeView* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popup,
                             TBackgroundWork& work)
    : QObject(tree), Tree(tree), SchemaLabel(schemaLabel), SchemaBox(schemaBox), Popup(popup), Work(work),
      Model(new QStandardItemModel(tree)),
      actRefresh(NewAction(this, "actRefresh", QStringLiteral("Refresh"), QStringLiteral("Refresh Object Tree"))),
      actCreateTable(NewAction(this, "actCreateTable", QStringLiteral("Create Table"), QStringLiteral("Create New Table"))),
      actDropTable(NewAction(this, "actDropTable", QStringLiteral("Drop Table"))),
      actViewTableStruct(NewAction(this, "actViewTableStruct", QStringLiteral("View Table Struct"))),
      actViewTableData(NewAction(this, "actViewTableDataNode", QStringLiteral("View Table Data")))
{
    Tree->setModel(Model);
    Tree->setHeaderHidden(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setExpandsOnDoubleClick(false);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view's actions go before any the menu already holds, with a separator between the two
    // groups. An empty menu gets no separator.
    QAction* before = Popup->actions().isEmpty() ? nullptr : Popup->actions().first();
    Popup->insertActions(before, {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actViewTableData});
    if (before)
        Popup->insertSeparator(before);
    connect(Tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Popup->popup(Tree->viewport()->mapToGlobal(at)); });
    // Shift+F10 opens it too, at the current node (the Menu key does so by itself).
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), Tree, nullptr, nullptr, Qt::WidgetShortcut);
    // With no current node, visualRect is invalid, so the menu opens at the viewport's top-left
    // corner.
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QRect node = Tree->visualRect(Tree->currentIndex());
        Popup->popup(Tree->viewport()->mapToGlobal(node.isValid() ? node.center() : QPoint(0, 0)));
    });
    // Because double-click expansion was turned off above, a double click only asks for data and
    // does not also toggle a folder.
    connect(Tree, &QTreeView::doubleClicked, this, [this] { emit viewDataRequested(); });
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TDBObjectView::SelectionChanged);
    // activated is emitted only for a user's choice, not for addItem or setCurrentIndex in Fill,
    // so filling the box does not start a second load.
    connect(SchemaBox, qOverload<int>(&QComboBox::activated), this, &TDBObjectView::SchemaChanged);
    connect(actRefresh, &QAction::triggered, this, &TDBObjectView::Refresh);
    connect(actCreateTable, &QAction::triggered, this, &TDBObjectView::createTableRequested);
    connect(actDropTable, &QAction::triggered, this, &TDBObjectView::DropTable);
    connect(actViewTableStruct, &QAction::triggered, this, [this] {
        if (SelectedTable().isEmpty())
            mainui::ShowInfo(Tree->window(), QStringLiteral("Please select a table."));
        else
            emit viewTableStructRequested();
    });
    connect(actViewTableData, &QAction::triggered, this, &TDBObjectView::viewDataRequested);
    // A refresh asked for while other work ran comes when that work has ended.
    connect(&Work, &TBackgroundWork::busyChanged, this, [this](bool busy) {
        if (!busy && PendingRefresh) {
            PendingRefresh = false;
            Refresh();
        }
    }, Qt::QueuedConnection);
    Clear();
}

QStandardItem* TDBObjectView::Root() const { return Model->invisibleRootItem()->child(0); }

void TDBObjectView::Clear()
{
    // Bumping Generation first makes every pending completion handler see a mismatch and return. A
    // load for an earlier connection therefore cannot fill the cleared tree.
    ++Generation;
    PendingRefresh = false;
    // A null Dictionary is what Refresh, SchemaChanged, SelectionChanged and DropTable test. It
    // stays null until a fill's completion succeeds.
    Factory = nullptr;
    Dictionary = nullptr;
    Schema.clear();
    SchemaBox->clear();
    Model->clear();
    for (QAction* action : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actViewTableData})
        action->setEnabled(false);
}

void TDBObjectView::Fill(TDBObjectFactory& factory)
{
    Clear();
    // The targets are captured as locals because Clear has just nulled the fields. The fields are
    // set again only when the load succeeds.
    TDBObjectFactory* owner = &factory;
    TDBDictionary* dictionary = &factory.GetDictionary();
    const int generation = Generation;
    struct TFound {
        std::vector<std::string> Schemas, Tables, Views;
        std::string Default, Database;
        bool Schemas_ = true;
    };
    // Shared, so the worker writes and the completion handler reads the same results whatever
    // order the two closures are destroyed in.
    auto found = std::make_shared<TFound>();
    Work.Start(
        [dictionary, found](TTaskContext& context) {
            TCancelOnStop cancel(context, dictionary->Connection());
            found->Database = dictionary->GetDatabaseName();
            found->Schemas_ = dictionary->SupportsSchemas();
            // For a database without schemas, Default stays empty and tables and views are listed
            // with an empty schema name.
            if (found->Schemas_) {
                found->Schemas = dictionary->GetSchemas();
                found->Default = dictionary->GetDefaultSchema();
            }
            found->Tables = dictionary->GetTables(found->Default);
            found->Views = dictionary->GetViews(found->Default);
        },
        [this, owner, dictionary, found, generation](const QString& error) {
            // A Clear or another Fill since the start makes this result stale, so it is dropped
            // without touching the view.
            if (generation != Generation)
                return;
            if (!error.isEmpty()) {
                // On error, Factory and Dictionary stay null, so the tree stays empty and every
                // action stays disabled.
                ShowError(error);
                return;
            }
            Factory = owner;
            Dictionary = dictionary;
            SchemaLabel->setVisible(found->Schemas_);
            SchemaBox->setVisible(found->Schemas_);
            for (const std::string& schema : found->Schemas)
                SchemaBox->addItem(QString::fromStdString(schema));
            Schema = QString::fromStdString(found->Default);
            // findText returns -1 when the default schema is not in the list, which leaves the box
            // with no current item.
            SchemaBox->setCurrentIndex(SchemaBox->findText(Schema));
            DatabaseName = QString::fromStdString(found->Database);
            QStandardItem* root = NewNode(DatabaseName, nkRoot);
            // Tables must be row 0 and Views row 1, because ShowNames finds the folders by those
            // positions.
            root->appendRow(NewNode(QStringLiteral("Tables"), nkFolder));
            root->appendRow(NewNode(QStringLiteral("Views"), nkFolder));
            Model->appendRow(root);
            ShowNames(found->Tables, found->Views);
            // Drop Table and View Table Struct are left to SelectionChanged, which enables them
            // only while a table node is current.
            for (QAction* action : {actRefresh, actCreateTable, actViewTableData})
                action->setEnabled(true);
            SelectionChanged();
        });
}

void TDBObjectView::Refresh()
{
    // Before the first successful fill there is no dictionary to list from.
    if (!Dictionary)
        return;
    // Only one job runs on the shared work at a time. This request waits for the busyChanged
    // handler connected in the constructor.
    if (Work.Busy()) {
        PendingRefresh = true;
        return;
    }
    TDBDictionary* dictionary = Dictionary;
    // The schema is read now, so the listing is for the schema that was current when the request
    // started.
    const std::string schema = Schema.toStdString();
    const int generation = Generation;
    auto names = std::make_shared<std::pair<std::vector<std::string>, std::vector<std::string>>>();
    Work.Start(
        [dictionary, schema, names](TTaskContext& context) {
            TCancelOnStop cancel(context, dictionary->Connection());
            names->first = dictionary->GetTables(schema);
            names->second = dictionary->GetViews(schema);
        },
        [this, names, generation](const QString& error) {
            if (generation != Generation)
                return;
            if (!error.isEmpty())
                ShowError(error);
            else
                ShowNames(names->first, names->second);
        });
}

void TDBObjectView::ShowNames(const std::vector<std::string>& tables, const std::vector<std::string>& views)
{
    QStandardItem* root = Root();
    // The root is null after Clear or before a fill has completed, and the names are then ignored.
    if (!root)
        return;
    QStandardItem* tableFolder = root->child(0);
    QStandardItem* viewFolder = root->child(1);
    // The old names are removed first, so a refresh replaces the folder contents instead of
    // appending to them.
    tableFolder->removeRows(0, tableFolder->rowCount());
    viewFolder->removeRows(0, viewFolder->rowCount());
    for (const std::string& name : tables)
        tableFolder->appendRow(NewNode(QString::fromStdString(name), nkTable));
    for (const std::string& name : views)
        viewFolder->appendRow(NewNode(QString::fromStdString(name), nkView));
    Tree->expand(root->index());
    Tree->scrollToTop();
    // Rebuilding the folders changes which node is current, so the table-only actions are
    // recomputed.
    SelectionChanged();
    emit refreshed();
}

void TDBObjectView::SchemaChanged(int index)
{
    // Index -1 comes from an empty box. Without a dictionary there is nothing to reload.
    if (index < 0 || !Dictionary)
        return;
    Schema = SchemaBox->itemText(index);
    // From here on, the root shows the schema name in place of the database name it got at fill.
    if (QStandardItem* root = Root())
        root->setText(Schema);
    Refresh();
}

QString TDBObjectView::SelectedTable() const
{
    const QModelIndex current = Tree->currentIndex();
    // Folders, the root, views and an invalid index give an empty string, which callers treat as
    // no table selected.
    return current.isValid() && current.data(KindRole).toInt() == nkTable ? current.data().toString() : QString();
}

QString TDBObjectView::SelectedObject() const
{
    const QModelIndex current = Tree->currentIndex();
    // Kind 0 for an invalid index matches neither tables nor views, so the result is empty.
    const int kind = current.isValid() ? current.data(KindRole).toInt() : 0;
    return kind == nkTable || kind == nkView ? current.data().toString() : QString();
}

void TDBObjectView::SelectionChanged()
{
    const bool table = Dictionary && !SelectedTable().isEmpty();
    actDropTable->setEnabled(table);
    actViewTableStruct->setEnabled(table);
}

void TDBObjectView::DropTable()
{
    const QString table = SelectedTable();
    if (!Dictionary || table.isEmpty()) {
        mainui::ShowInfo(Tree->window(), QStringLiteral("Please select a table."));
        return;
    }
    if (!mainui::AskOkCancel(Tree->window(), "Drop table " + table + "?"))
        return;
    TDBDictionary* dictionary = Dictionary;
    // The statement is built on the GUI thread from the current schema and table before the worker
    // starts. The worker only executes it.
    const std::string sql = dictionary->GetDropTableSql(Schema.toStdString(), table.toStdString());
    Work.Start(
        [dictionary, sql](TTaskContext& context) {
            TCancelOnStop cancel(context, dictionary->Connection());
            TUniSqlExecutor(dictionary->Connection()).Execute(sql);
        },
        [this](const QString& error) {
            if (!error.isEmpty())
                ShowError(error);
            // Refresh runs after an error too. If the work still counts as busy at this point, the
            // refresh is kept as pending and started when the work goes idle.
            Refresh();
        });
}

void TDBObjectView::ShowError(const QString& error) { mainui::ShowError(Tree->window(), error); }

} // namespace tarnwick
