/*
 * Lets the user design a table (its name, schema and field type mode, plus grids of column and
 * index rows held in two models) and then create it on the server. A TTableCreator, the Builder,
 * supplies type names, name checks and normalization, decides which columns and pages show, and
 * turns a TTableInfo into SQL. Callers set the builder, the connection and runner and the schemas,
 * then fill the grids from source fields or from an existing TTableInfo; SetViewOnly turns the
 * dialog into a read-only viewer. OK checks the rows, builds the statements and runs CreateTable
 * through the runner, then shows the result in a separate form and closes on success.
 */
#include "ui/tablecreate/CreateTableDlg.h"

#include "connection/Connection.h"
#include "connection/Transaction.h"
#include "dbschema/TableCreator.h"
#include "platform/TextUtil.h"
#include "ui/framework/ComboBoxDelegate.h"
#include "ui/framework/MessageService.h"
#include "ui/tablecreate/CreateTableModels.h"
#include "ui/tablecreate/SqlMessageForm.h"
#include "ui/tablecreate/SqlView.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tarnwick {
namespace {

// Always the first entry of the field type combo; choosing index 0 leaves each row's own type.
const QString kAutoDetect = QStringLiteral("Auto Detect");

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Every grid stretches its last column to the grid's width.
QTableView* NewGrid(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    SetUpEditableGrid(grid);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Not an auto default, so Enter keeps going to OK, the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

// A page of the tab control: the two buttons above the grid.
void AddGridPage(QTabWidget* tabs, const char* name, const QString& caption, QTableView* grid, QPushButton* insert,
                 QPushButton* remove)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    // The grid and buttons were created on the tab control and are moved onto the page here.
    for (QWidget* child : {static_cast<QWidget*>(grid), static_cast<QWidget*>(insert), static_cast<QWidget*>(remove)})
        child->setParent(page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(grid, 1);
    tabs->addTab(page, caption);
}

// "a, b ,c" as "a,b,c": the builder takes the list's pieces as they stand.
std::string TrimmedList(const QString& list)
{
    // Empty pieces stay, so "a,,b" is kept as "a,,b"; only the spaces around commas are removed.
    QStringList pieces = list.split(',');
    for (QString& piece : pieces)
        piece = piece.trimmed();
    return S(pieces.join(','));
}

} // namespace

// Runner starts as RunHere, and both row models are children of the dialog.
TCreateTableDlg::TCreateTableDlg(QWidget* parent)
    : QDialog(parent), Runner(RunHere), Columns(new TCreateColumnsModel(this)), Indexes(new TCreateIndexesModel(this))
{
    setObjectName(QStringLiteral("CreateTableDlg"));
    setWindowTitle(QStringLiteral("Create Table"));
    BuildLayout();
    resize(760, 480);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::BuildLayout()
{
    pnlDesign = new QWidget(this);
    pnlDesign->setObjectName(QStringLiteral("pnlDesign"));
    lblTableName = new QLabel(QStringLiteral("&Table Name"), pnlDesign);
    edtTableName = new QLineEdit(pnlDesign);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    lblTableName->setBuddy(edtTableName);
    lblSchema = new QLabel(QStringLiteral("&Schema"), pnlDesign);
    cbbSchema = new QComboBox(pnlDesign);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    lblSchema->setBuddy(cbbSchema);
    lblFieldTypeMode = new QLabel(QStringLiteral("&Field Type "), pnlDesign);
    cbbFieldTypeMode = new QComboBox(pnlDesign);
    cbbFieldTypeMode->setObjectName(QStringLiteral("cbbFieldTypeMode"));
    lblFieldTypeMode->setBuddy(cbbFieldTypeMode);
    // Each index change reaches ApplyFieldTypeMode, which ignores it while FillingTypeMode is
    // above zero.
    connect(cbbFieldTypeMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TCreateTableDlg::ApplyFieldTypeMode);

    auto* names = new QHBoxLayout;
    names->addWidget(lblTableName);
    names->addWidget(edtTableName, 2);
    names->addWidget(lblSchema);
    names->addWidget(cbbSchema, 1);
    names->addWidget(lblFieldTypeMode);
    names->addWidget(cbbFieldTypeMode, 1);

    pcTable = new QTabWidget(pnlDesign);
    pcTable->setObjectName(QStringLiteral("pcTable"));
    grdColumns = NewGrid(pcTable, "grdColumns", Columns);
    // The list is built each time the editor asks for it, so it follows whatever Builder is set
    // then and is empty without one.
    grdColumns->setItemDelegateForColumn(
        TCreateColumnsModel::colType,
        new TComboBoxDelegate([this] {
            QStringList types;
            if (Builder)
                for (const std::string& type : Builder->TypeNames())
                    types << Q(type);
            return types;
        }, true, grdColumns));
    btnInsertColumn = NewButton(pcTable, "btnInsertColumn", QStringLiteral("&Insert"), QStringLiteral("Insert Column"));
    btnDeleteColumn = NewButton(pcTable, "btnDeleteColumn", QStringLiteral("&Delete"), QStringLiteral("Delete Column"));
    AddGridPage(pcTable, "tsColumns", QStringLiteral("Columns"), grdColumns, btnInsertColumn, btnDeleteColumn);

    grdIndexes = NewGrid(pcTable, "grdIndexes", Indexes);
    grdIndexes->setItemDelegateForColumn(
        TCreateIndexesModel::colKind,
        new TComboBoxDelegate([] { return QStringList{QStringLiteral("UNIQUE"), QStringLiteral("NON_UNIQUE")}; },
                              false, grdIndexes));
    btnInsertIndex = NewButton(pcTable, "btnInsertIndex", QStringLiteral("&Insert"), QStringLiteral("Insert Column"));
    btnDeleteIndex = NewButton(pcTable, "btnDeleteIndex", QStringLiteral("&Delete"), QStringLiteral("Delete Column"));
    AddGridPage(pcTable, "tsIndexes", QStringLiteral("Indexes"), grdIndexes, btnInsertIndex, btnDeleteIndex);

    connect(btnInsertColumn, &QPushButton::clicked, this, [this] { InsertRow(grdColumns); });
    connect(btnDeleteColumn, &QPushButton::clicked, this,
            [this] { DeleteRow(grdColumns, QStringLiteral("Please select the COLUMN you want to delete.")); });
    connect(btnInsertIndex, &QPushButton::clicked, this, [this] { InsertRow(grdIndexes); });
    connect(btnDeleteIndex, &QPushButton::clicked, this,
            [this] { DeleteRow(grdIndexes, QStringLiteral("Please select the INDEX you want to delete.")); });

    auto* designLayout = new QVBoxLayout(pnlDesign);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addLayout(names);
    designLayout->addWidget(pcTable, 1);

    pnlSql = new QWidget(this);
    pnlSql->setObjectName(QStringLiteral("pnlSql"));
    synSql = NewSqlView(pnlSql, QStringLiteral("synSql"));
    auto* sqlLayout = new QVBoxLayout(pnlSql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(synSql);
    // The SQL panel stays hidden until ViewSql.
    pnlSql->hide();

    btnChangeView = new QPushButton(QStringLiteral("View Form"), this);
    btnChangeView->setObjectName(QStringLiteral("btnChangeView"));
    btnChangeView->setAutoDefault(false);
    auto* viewMenu = new QMenu(btnChangeView);
    viewMenu->setObjectName(QStringLiteral("pmChangeView"));
    // Each action's handler swaps the panels and relabels the button.
    QAction* actViewSql = viewMenu->addAction(QStringLiteral("View SQL"), this, &TCreateTableDlg::ViewSql);
    actViewSql->setObjectName(QStringLiteral("actViewSql"));
    QAction* actViewForm = viewMenu->addAction(QStringLiteral("View Form"), this, &TCreateTableDlg::ViewForm);
    actViewForm->setObjectName(QStringLiteral("actViewForm"));
    btnChangeView->setMenu(viewMenu);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TCreateTableDlg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TCreateTableDlg::reject);
    lblStatus = new QLabel(QStringLiteral("Creating the table..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Shown by SetCreating only while the statements run.
    lblStatus->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeView);
    buttons->addWidget(lblStatus);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlDesign, 1);
    layout->addWidget(pnlSql, 1);
    layout->addLayout(buttons);

    // Tab order runs down the form: the name boxes, the tabs, the column buttons and grid, the
    // index buttons and grid, then the bottom buttons.
    setTabOrder(edtTableName, cbbSchema);
    setTabOrder(cbbSchema, cbbFieldTypeMode);
    setTabOrder(cbbFieldTypeMode, pcTable);
    setTabOrder(pcTable, btnInsertColumn);
    setTabOrder(btnInsertColumn, btnDeleteColumn);
    setTabOrder(btnDeleteColumn, grdColumns);
    setTabOrder(grdColumns, btnInsertIndex);
    setTabOrder(btnInsertIndex, btnDeleteIndex);
    setTabOrder(btnDeleteIndex, grdIndexes);
    setTabOrder(grdIndexes, btnChangeView);
    setTabOrder(btnChangeView, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TCreateTableDlg::SetTableCreator(TTableCreator* builder)
{
    Builder = builder;
    // Clearing and refilling the combo fires index changes; the counter keeps ApplyFieldTypeMode
    // from rewriting every row's type meanwhile.
    ++FillingTypeMode;
    cbbFieldTypeMode->clear();
    cbbFieldTypeMode->addItem(kAutoDetect);
    if (Builder)
        for (const std::string& mode : Builder->TypeModes())
            cbbFieldTypeMode->addItem(Q(mode));
    cbbFieldTypeMode->setCurrentIndex(0);
    --FillingTypeMode;
    // With no builder only Auto Detect is listed, and the grids keep their column visibility.
    if (!Builder)
        return;
    // Each optional column shows only when the builder asks for it.
    grdColumns->setColumnHidden(TCreateColumnsModel::colAutoInc, !Builder->ShowAutoIncColumn());
    grdColumns->setColumnHidden(TCreateColumnsModel::colDefault, !Builder->ShowDefaultColumn());
    grdColumns->setColumnHidden(TCreateColumnsModel::colNotNull, !Builder->ShowNotNullColumn());
    // Tab 1 is the Indexes page, the second page added in BuildLayout.
    pcTable->setTabVisible(1, Builder->ShowIndexesPage());
}

void TCreateTableDlg::SetConnection(TConnection* connection, TDBRunner runner)
{
    Connection = connection;
    // An empty runner falls back to RunHere, so Runner is always callable.
    Runner = runner ? std::move(runner) : TDBRunner(RunHere);
}

void TCreateTableDlg::SetSchemas(const std::vector<std::string>& schemas, const std::string& selected)
{
    cbbSchema->clear();
    for (const std::string& schema : schemas)
        cbbSchema->addItem(Q(schema));
    // A selected name missing from the list gives findText -1, so the first schema is chosen; with
    // no schemas the label and box are hidden.
    cbbSchema->setCurrentIndex(std::max(0, cbbSchema->findText(Q(selected))));
    lblSchema->setVisible(!schemas.empty());
    cbbSchema->setVisible(!schemas.empty());
}

QString TCreateTableDlg::UniqueColumnName(const QString& name, const std::vector<TCreateColumnRow>& rows) const
{
    const auto inUse = [&rows](const std::string& candidate) {
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return S(row.Name) == candidate; });
    };
    // Four characters are kept free for "_" and three digits: a 255 limit, the default without a
    // builder, leaves 251.
    const int keep = (Builder ? Builder->GetMaxFieldNameLength() : 255) - 4;
    std::string result = S(name);
    // Repeats until the name is unused among rows, which holds only the rows built so far.
    while (inUse(result)) {
        const std::string cut = CutCharacters(result, keep);
        int counter = 1;
        // A name already numbered by this rule counts on from its number.
        if (cut.size() < result.size() && result[cut.size()] == '_') {
            const std::string rest = result.substr(cut.size() + 1);
            std::size_t digits = 0;
            // At most nine digits are read, so stoi stays within an int. When the cut ends just
            // before "_002", counter becomes 3.
            while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9')
                ++digits;
            if (digits > 0)
                counter = std::stoi(rest.substr(0, digits)) + 1;
        }
        char number[16];
        // %03d pads to three digits; from 1000 on, the number grows longer than the four spare
        // characters.
        std::snprintf(number, sizeof number, "%03d", counter);
        result = cut + "_" + number;
    }
    return Q(result);
}

void TCreateTableDlg::FillFromFields(const std::string& tableName,
                                     const std::vector<std::pair<std::string, std::string>>& fields)
{
    // The table name goes through the builder's normalization when there is one.
    edtTableName->setText(Q(Builder ? Builder->NormalizeTableName(tableName) : tableName));
    // Index rows from an earlier fill are dropped.
    Indexes->SetRows({});
    std::vector<TCreateColumnsModel::TRow> rows;
    for (const auto& [field, type] : fields) {
        TCreateColumnsModel::TRow row;
        // Each normalized name is made unique against the fields before it.
        row.Name = UniqueColumnName(Q(Builder ? Builder->NormalizeFieldName(field) : field), rows);
        // The condition binds as (type.empty() && Builder), so without a builder an empty type
        // stays empty.
        row.Type = Q(type.empty() && Builder ? Builder->DefaultType() : type);
        row.DetectedType = row.Type;
        rows.push_back(row);
    }
    Columns->SetRows(std::move(rows));
    ++FillingTypeMode;
    // Resets to Auto Detect while the counter keeps ApplyFieldTypeMode from acting on it.
    cbbFieldTypeMode->setCurrentIndex(0);
    --FillingTypeMode;
    grdColumns->resizeColumnsToContents();
}

void TCreateTableDlg::FillFromTableInfo(const TTableInfo& info)
{
    // A schema missing from the list is added, unless it is empty, so that it can be selected.
    if (cbbSchema->findText(Q(info.Schema)) < 0 && !info.Schema.empty())
        cbbSchema->addItem(Q(info.Schema));
    cbbSchema->setCurrentIndex(std::max(0, cbbSchema->findText(Q(info.Schema))));
    edtTableName->setText(Q(Builder ? Builder->NormalizeTableName(info.TableName) : info.TableName));
    std::vector<TCreateColumnsModel::TRow> columns;
    for (const std::string& name : info.Columns) {
        TCreateColumnsModel::TRow row;
        // Column names are taken as they stand; only the table name, index names and index column
        // lists are normalized.
        row.Name = Q(name);
        const std::string type = info.ColumnTypes.Value(name);
        row.Type = Q(type.empty() && Builder ? Builder->DefaultType() : type);
        row.DetectedType = row.Type;
        row.Default = Q(info.DefaultValues.Value(name));
        row.NotNull = info.IsNotNull(name);
        row.PrimaryKey = info.IsPrimaryKey(name);
        row.AutoInc = info.IsAutoInc(name);
        columns.push_back(row);
    }
    Columns->SetRows(std::move(columns));
    std::vector<TCreateIndexesModel::TRow> indexes;
    for (const auto& [index, list] : info.IndexColumns) {
        TCreateIndexesModel::TRow row;
        row.Name = Q(Builder ? Builder->NormalizeName(index) : index);
        row.Columns = Q(Builder ? Builder->NormalizeName(list) : list);
        // Any kind other than "UNIQUE" shows as NON_UNIQUE, one of the two choices of the kind
        // delegate.
        row.Kind = info.IndexKinds.Value(index) == "UNIQUE" ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE");
        indexes.push_back(row);
    }
    Indexes->SetRows(std::move(indexes));
    ++FillingTypeMode;
    cbbFieldTypeMode->setCurrentIndex(0);
    --FillingTypeMode;
    grdColumns->resizeColumnsToContents();
    grdIndexes->resizeColumnsToContents();
}

void TCreateTableDlg::SetViewOnly(bool viewOnly)
{
    ViewOnly = viewOnly;
    // In view-only mode the row buttons and Cancel are hidden, and OK only closes (see accept).
    for (QPushButton* button : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex})
        button->setVisible(!viewOnly);
    Columns->SetReadOnly(viewOnly);
    Indexes->SetReadOnly(viewOnly);
    edtTableName->setReadOnly(viewOnly);
    cbbSchema->setEnabled(!viewOnly);
    cbbFieldTypeMode->setEnabled(!viewOnly);
    btnCancel->setVisible(!viewOnly);
    setWindowTitle(viewOnly ? QStringLiteral("Table Struct") : QStringLiteral("Create Table"));
}

void TCreateTableDlg::ApplyFieldTypeMode(int index)
{
    // Index 0, Auto Detect, passes an empty type; any other index sets that mode's text on every
    // row.
    if (FillingTypeMode > 0 || index < 0)
        return;
    Columns->SetAllTypes(index == 0 ? QString() : cbbFieldTypeMode->itemText(index));
}

void TCreateTableDlg::InsertRow(QTableView* grid)
{
    const QModelIndex current = grid->currentIndex();
    const int rows = grid->model()->rowCount();
    // An empty grid inserts at 0; with a current cell the row goes after it, otherwise at the end.
    // With three rows and row 1 current, the new row is row 2.
    const int at = rows == 0 ? 0 : (current.isValid() ? current.row() + 1 : rows);
    if (grid == grdColumns)
        Columns->InsertRow(at);
    else
        Indexes->InsertRow(at);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(at, 0));
    grid->selectRow(at);
}

void TCreateTableDlg::DeleteRow(QTableView* grid, const QString& message)
{
    const QModelIndex current = grid->currentIndex();
    // The current row must also be selected, so a cell left current after the selection was
    // cleared deletes nothing.
    if (!current.isValid() || !grid->selectionModel()->isRowSelected(current.row(), {})) {
        Messages().Information(this, windowTitle(), message);
        return;
    }
    if (grid == grdColumns)
        Columns->RemoveRow(current.row());
    else
        Indexes->RemoveRow(current.row());
}

TTableInfo TCreateTableDlg::Definition() const
{
    // The schema is the combo's text, empty when no schemas were given; the table name is trimmed.
    TTableInfo info(S(cbbSchema->currentText()), S(edtTableName->text().trimmed()));
    for (const auto& row : Columns->Rows()) {
        const std::string name = S(row.Name.trimmed());
        // The maps are keyed by name, so a duplicate name overwrites the earlier row's values
        // while Columns lists both; CheckDefinition refuses duplicates before creation.
        info.Columns.push_back(name);
        info.ColumnTypes.SetValue(name, S(row.Type.trimmed()));
        info.DefaultValues.SetValue(name, S(row.Default.trimmed()));
        info.NotNullFlags.SetValue(name, TTableInfo::FlagText(row.NotNull));
        info.PrimaryKeyFlags.SetValue(name, TTableInfo::FlagText(row.PrimaryKey));
        info.AutoIncFlags.SetValue(name, TTableInfo::FlagText(row.AutoInc));
    }
    for (const auto& row : Indexes->Rows()) {
        const std::string name = S(row.Name.trimmed());
        // Index column lists are trimmed piece by piece.
        info.IndexColumns.SetValue(name, TrimmedList(row.Columns.trimmed()));
        info.IndexKinds.SetValue(name, S(row.Kind));
    }
    return info;
}

QString TCreateTableDlg::TableName() const { return edtTableName->text().trimmed(); }

void TCreateTableDlg::ViewSql()
{
    QString text;
    if (Builder) {
        // The builder holds a pointer to this local info only while building, and it is cleared
        // after the try whether or not BuildSql threw.
        const TTableInfo info = Definition();
        try {
            Builder->SetTableInfo(&info);
            Builder->BuildSql();
            text = Q(Builder->GetSql());
        } catch (const std::exception& e) {
            // A build error appears in the SQL view as a comment line in place of statements.
            text = "-- " + QString::fromUtf8(e.what());
        }
        Builder->SetTableInfo(nullptr);
    }
    synSql->setText(text);
    pnlDesign->hide();
    pnlSql->show();
    btnChangeView->setText(QStringLiteral("View SQL"));
}

void TCreateTableDlg::ViewForm()
{
    pnlSql->hide();
    pnlDesign->show();
    btnChangeView->setText(QStringLiteral("View Form"));
}

void TCreateTableDlg::Fail(const QString& message, QWidget* focus)
{
    Messages().Information(this, windowTitle(), message);
    // Switches back to the form, so the control to focus is visible.
    if (pnlSql->isVisible())
        ViewForm();
    if (focus)
        focus->setFocus();
}

bool TCreateTableDlg::CheckDefinition()
{
    // Needs Builder; accept returns before reaching this without one.
    const QString table = edtTableName->text().trimmed();
    if (table.isEmpty()) {
        Fail(QStringLiteral("Please input Table Name"), edtTableName);
        return false;
    }
    if (const std::string problem = Builder->CheckTableName(S(table)); !problem.empty()) {
        Fail(Q(problem), edtTableName);
        return false;
    }
    // Checks run in order and stop at the first failure: the table name, at least one column, each
    // column row, then each index row.
    const auto& columns = Columns->Rows();
    if (columns.empty()) {
        pcTable->setCurrentIndex(0);
        Fail(QStringLiteral("No Field, Please add"), grdColumns);
        return false;
    }
    // Shows the failing tab and row, focuses the grid, and returns false for the caller to return.
    const auto failAtRow = [this](QTableView* grid, int tab, int row, const QString& message) {
        pcTable->setCurrentIndex(tab);
        grid->selectRow(row);
        Fail(message, grid);
        return false;
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString n = QString::number(row + 1);
        const QString name = columns[i].Name.trimmed();
        const QString type = columns[i].Type.trimmed();
        if (name.isEmpty())
            return failAtRow(grdColumns, 0, row, "Please input Field Name, Row: " + n);
        if (const std::string problem = Builder->CheckFieldName(S(name)); !problem.empty())
            return failAtRow(grdColumns, 0, row, Q(problem) + " Row: " + n);
        if (type.isEmpty())
            return failAtRow(grdColumns, 0, row, "Please select Data Type, Row: " + n);
        const auto& noKey = Builder->NoKeyTypes();
        // A primary key on a type listed in the builder's NoKeyTypes is unchecked in the model
        // before the failure is shown.
        if (columns[i].PrimaryKey && std::find(noKey.begin(), noKey.end(), S(type)) != noKey.end()) {
            Columns->setData(Columns->index(row, TCreateColumnsModel::colPrimaryKey), Qt::Unchecked, Qt::CheckStateRole);
            return failAtRow(grdColumns, 0, row, "can not set primary key to data type " + type);
        }
        // Each name is compared, trimmed and case-sensitive, with the rows above it, so "a" at row
        // 1 and at row 3 reports rows 1 and 3.
        for (std::size_t j = 0; j < i; ++j) {
            if (columns[j].Name.trimmed() == name)
                return failAtRow(grdColumns, 0, row, "Duplicate column name \"" + name + "\" at row " +
                                                         QString::number(j + 1) + " and row " + n);
        }
    }
    const auto& indexes = Indexes->Rows();
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString n = QString::number(row + 1);
        const QString name = indexes[i].Name.trimmed();
        if (name.isEmpty())
            return failAtRow(grdIndexes, 1, row, "Please input Index Name, Row: " + n);
        if (const std::string problem = Builder->CheckIndexName(S(name)); !problem.empty())
            return failAtRow(grdIndexes, 1, row, Q(problem) + " Row: " + n);
        if (indexes[i].Columns.trimmed().isEmpty())
            return failAtRow(grdIndexes, 1, row, "Please input Columns, Row: " + n);
        for (std::size_t j = 0; j < i; ++j) {
            if (indexes[j].Name.trimmed() == name)
                return failAtRow(grdIndexes, 1, row, "Duplicate index name \"" + name + "\" at row " +
                                                         QString::number(j + 1) + " and row " + n);
        }
    }
    return true;
}

void TCreateTableDlg::accept()
{
    // A viewer only closes.
    if (ViewOnly) {
        QDialog::accept();
        return;
    }
    // OK is ignored while a run is already in progress, or when there is no builder.
    if (Creating_ || !Builder)
        return;
    // A cell still being edited counts.
    for (QTableView* grid : {grdColumns, grdIndexes})
        if (QWidget* editor = grid->indexWidget(grid->currentIndex()))
            QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
    if (!CheckDefinition())
        return;
    Create();
}

void TCreateTableDlg::Create()
{
    // The info is shared with both callbacks, so it outlives this method while the builder still
    // points to it.
    auto info = std::make_shared<TTableInfo>(Definition());
    Builder->SetTableInfo(info.get());
    QString statements;
    try {
        Builder->BuildSql();
        statements = Q(Builder->GetSql());
    } catch (const std::exception& e) {
        Builder->SetTableInfo(nullptr);
        Messages().Error(this, windowTitle(), QString::fromUtf8(e.what()));
        return;
    }
    SetCreating(true);
    // Written by the work and read by the completion; success needs both an empty error and a true
    // result.
    auto created = std::make_shared<bool>(false);
    TTableCreator* builder = Builder;
    TConnection* connection = Connection;
    Runner(
        [builder, connection, info, created] {
            // One transaction: an index the server refuses takes its table with it.
            std::unique_ptr<TTransaction> transaction;
            // Without a connection, the table is created with no transaction.
            if (connection)
                transaction = std::make_unique<TTransaction>(*connection);
            *created = builder->CreateTable();
            // Commit follows only a CreateTable that returned; a throw skips it.
            if (transaction)
                transaction->Commit();
        },
        [this, info, created, statements](const QString& error) {
            // The builder's info pointer is cleared before anything else.
            Builder->SetTableInfo(nullptr);
            SetCreating(false);
            const bool ok = error.isEmpty() && *created;
            // The result window belongs to the dialog's owner: the dialog may close under it.
            auto* result = new TSqlMessageForm(parentWidget() ? parentWidget() : this);
            result->setAttribute(Qt::WA_DeleteOnClose);
            result->ShowResult(ok, statements, error);
            result->open();
            // On failure the dialog stays open so that the rows can be corrected.
            emit creationFinished(ok);
            if (ok)
                QDialog::accept();
        });
}

// Cancel stays on: the dialog may close while the statements run, and their
// result still shows when they end.
void TCreateTableDlg::SetCreating(bool creating)
{
    // The focused control is remembered before the panels are disabled, and gets focus again when
    // the run ends.
    if (creating)
        Focused = focusWidget();
    Creating_ = creating;
    for (QWidget* control : std::initializer_list<QWidget*>{pnlDesign, pnlSql, btnChangeView, btnOK})
        control->setEnabled(!creating);
    lblStatus->setVisible(creating);
    if (!creating && Focused)
        Focused->setFocus();
}

} // namespace tarnwick
