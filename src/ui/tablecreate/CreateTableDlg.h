#pragma once
// The create-table dialog ("Create Table"): a table name, a schema, the
// columns and indexes grids and the statements the builder will run. It
// proposes columns from a source (names cleaned and made unique), shows an
// existing table read-only, and creates the table through the builder inside
// one transaction, so a failing index leaves no table behind.
#include "dbschema/TableInfo.h"
#include "ui/framework/DBRunner.h"

#include <QDialog>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class QsciScintilla;

namespace tarnwick {

class TConnection;
class TCreateColumnsModel;
struct TCreateColumnRow;
class TCreateIndexesModel;
class TTableCreator;

class TCreateTableDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCreateTableDlg(QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    // The builder (not owned): its type lists fill the data type and field
    // type boxes, and it decides which grid columns and pages show.
    void SetTableCreator(TTableCreator* builder);
    // The connection the builder's executor uses (not owned), for the
    // transaction around the creation, and where the work runs (at once on
    // this thread when none is set).
    void SetConnection(TConnection* connection, TDBRunner runner = {});
    // The catalogue's schemas and the one to select; none hides the box.
    void SetSchemas(const std::vector<std::string>& schemas, const std::string& selected);

    // Proposed columns (name, type): each name cleaned by the builder and made
    // unique; an empty type becomes the builder's default type.
    void FillFromFields(const std::string& tableName, const std::vector<std::pair<std::string, std::string>>& fields);
    // An existing table's definition.
    void FillFromTableInfo(const TTableInfo& info);
    // Only shows: the insert and delete buttons hide and OK just closes.
    void SetViewOnly(bool viewOnly);

    // The definition as the dialog holds it.
    TTableInfo Definition() const;
    QString TableName() const;

    // "View SQL" and "View Form".
    void ViewSql();
    void ViewForm();

    void accept() override;
    // The creation runs: the form and OK are off and a note says so.
    bool Creating() const { return Creating_; }

signals:
    // The creation has ended (the result window is up).
    void creationFinished(bool created);

private:
    void BuildLayout();
    void ApplyFieldTypeMode(int index);
    void InsertRow(QTableView* grid);
    void DeleteRow(QTableView* grid, const QString& message);
    // The name, or when a row has it already, the name cut and numbered "_001" on.
    QString UniqueColumnName(const QString& name, const std::vector<TCreateColumnRow>& rows) const;
    bool CheckDefinition();
    void Fail(const QString& message, QWidget* focus);
    void Create();
    void SetCreating(bool creating);

    TTableCreator* Builder = nullptr;
    TConnection* Connection = nullptr;
    TDBRunner Runner;
    bool ViewOnly = false;
    bool Creating_ = false;
    QPointer<QWidget> Focused;   // before the creation turned the form off
    int FillingTypeMode = 0;

    TCreateColumnsModel* Columns;
    TCreateIndexesModel* Indexes;

    QLabel* lblTableName;
    QLineEdit* edtTableName;
    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lblFieldTypeMode;
    QComboBox* cbbFieldTypeMode;
    QWidget* pnlDesign;
    QTabWidget* pcTable;
    QTableView* grdColumns;
    QPushButton* btnInsertColumn;
    QPushButton* btnDeleteColumn;
    QTableView* grdIndexes;
    QPushButton* btnInsertIndex;
    QPushButton* btnDeleteIndex;
    QWidget* pnlSql;
    QsciScintilla* synSql;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnChangeView;
    QLabel* lblStatus;
};

} // namespace tarnwick
