#pragma once
// The create-table dialog for a database: an empty table to create, or an
// existing table's structure to look at. The catalogue is read through the
// runner (the window's worker) before the dialog opens; the dialog is made
// once and reused.
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/framework/DBRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tarnwick {

class TDBSchemaSource;
class TSqlExecutor;
class TTableCreator;

class TNewTableCreator : public QObject {
    Q_OBJECT
public:
    // The factory (not owned) gives the database type, catalogue and connection
    // at the time of each command, so a new logon is followed. The dialog is a
    // child of `dialogParent`; it goes with this object or with its parent,
    // whichever goes first.
    TNewTableCreator(TDBSchemaSource& factory, TDBRunner runner, QWidget* dialogParent);
    ~TNewTableCreator() override;

    // Opens the dialog empty, with the schema given selected. `fields` are
    // proposed columns (name, type), none for an empty table.
    void CreateTable(const QString& schema, const std::string& tableName = {},
                     const std::vector<std::pair<std::string, std::string>>& fields = {});
    // Opens the dialog read-only over the table's definition.
    void ShowTableStruct(const QString& schema, const QString& table);

    TCreateTableDlg& Dialog() const { return *Dlg; }
    // The builder of the last command (none before the first).
    TTableCreator* Builder() const { return Kit ? Kit->Creator.get() : nullptr; }
    // The table the dialog created last.
    QString CreatedTable() const { return Created; }

signals:
    void tableCreated(const QString& name);

private:
    // A builder for the factory's type, bound to its connection; false (with a
    // message) when the database type has none.
    bool PrepareBuilder();

    // A builder with the executor it runs its statements through.
    struct TKit {
        std::unique_ptr<TSqlExecutor> Executor;
        std::unique_ptr<TTableCreator> Creator;
    };

    TDBSchemaSource& Factory;
    TDBRunner Runner;
    QWidget* DialogParent;
    std::shared_ptr<TKit> Kit;
    QPointer<TCreateTableDlg> Dlg;
    QString Created;
};

} // namespace tarnwick
