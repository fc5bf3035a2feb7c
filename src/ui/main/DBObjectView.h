#pragma once
// The database's tables and views as a tree beside the schema box. Catalogue
// reads and drops run on the window's worker; the tree fills when they end.
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace tarnwick {

class TBackgroundWork;
class TDBDictionary;
class TDBObjectFactory;

class TDBObjectView : public QObject {
    Q_OBJECT
public:
    // The menu gets the five items at its top, above what it holds already.
    TDBObjectView(QTreeView* tree, QLabel* schemaLabel, QComboBox* schemaBox, QMenu* popup, TBackgroundWork& work);

    // After a logon: schemas, the default schema and the first tree.
    void Fill(TDBObjectFactory& factory);
    // Empties the schema box and the tree and disables the five items.
    void Clear();
    // The tables and views of the schema in the box, again.
    void Refresh();

    // The selected table (a node under "Tables") or empty.
    QString SelectedTable() const;
    // The selected table or view, or empty.
    QString SelectedObject() const;
    QString CurrentSchema() const { return Schema; }
    bool Filled() const { return Dictionary != nullptr; }

    // Asks "Drop table <name>?" and drops the selected table, then refreshes.
    void DropTable();

signals:
    // Double click or "View Table Data".
    void viewDataRequested();
    // "Create Table" and "View Table Struct" (the create-table dialog).
    void createTableRequested();
    void viewTableStructRequested();
    // A fill or refresh has put its names into the tree.
    void refreshed();

private:
    void SchemaChanged(int index);
    void SelectionChanged();
    void ShowNames(const std::vector<std::string>& tables, const std::vector<std::string>& views);
    void ShowError(const QString& error);
    QStandardItem* Root() const;

    QTreeView* Tree;
    QLabel* SchemaLabel;
    QComboBox* SchemaBox;
    QMenu* Popup;
    TBackgroundWork& Work;
    QStandardItemModel* Model;
    TDBObjectFactory* Factory = nullptr;
    TDBDictionary* Dictionary = nullptr;
    QString Schema;
    QString DatabaseName;
    // Work that ends after a Clear belongs to a logon that is gone.
    int Generation = 0;
    bool PendingRefresh = false;
    QAction* actRefresh;
    QAction* actCreateTable;
    QAction* actDropTable;
    QAction* actViewTableStruct;
    QAction* actViewTableData;
};

} // namespace tarnwick
