#pragma once
// The controllers of the destination parts: the schema, the table, both as
// one table destination, and the destination set of a 1-to-1 or N-to-1
// session, whose one sub-controller is the table destination.
#include "ui/framework/DataConvertController.h"

#include <functional>
#include <string>

namespace tarnwick {

class TCatalogueReads;
class TDestSchemaOptions;
class TDestSchemaView;
class TDestTableOptions;
class TDestTableView;
class TSourceOptions;
class TSourceSetOptionsBase;
class TTableDestOptions;

class TDestSchemaController : public TDataConvertController {
public:
    // The catalogue the view lists schemas from; set before Initialize.
    void SetSchemaSource(class TDBSchemaSource* factory) { Factory = factory; }
    TDestSchemaView& SchemaView() const;

protected:
    void InitUI() override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

private:
    TDestSchemaOptions& SchemaOptions() const;
    class TDBSchemaSource* Factory = nullptr;
};

class TDestTableController : public TDataConvertController {
public:
    void SetSchemaSource(class TDBSchemaSource* factory) { Factory = factory; }
    void SetSourceOptions(TSourceOptions* source);
    // A new source: the table named after it is selected when it exists.
    void SourceChanged() override;
    TDestTableView& TableView() const;

protected:
    void InitUI() override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

private:
    TDestTableOptions& TableOptions() const;
    class TDBSchemaSource* Factory = nullptr;
    TSourceOptions* Source = nullptr;
};

// The schema and table controllers, in this order, over one table destination.
class TTableDestController : public TDataConvertController {
public:
    TTableDestController();

    // The table destination options (a TTableDestOptions).
    void SetOptions(TDataConvertModel* options) override;
    void SetSourceSetOptions(TDataConvertModel* sourceSet) override;
    void SourceChanged() override;

    TDestSchemaController& SchemaController() const { return *Schema; }
    TDestTableController& TableController() const { return *Table; }

    // From now on the table part and the table description read through
    // `reads` (not owned) on its worker; without, they read at once.
    void SetReads(TCatalogueReads* reads);
    // The table description is of the chosen table.
    bool Described() const;
    // Reads the chosen table's description unless it is in, then `then`: true
    // once it is in; false after a failed read (shown) or when another table
    // was chosen meanwhile.
    void DescribeThen(std::function<void(bool described)> then);

protected:
    void InitUIForSubControllers() override;
    // Keeps the table options' schema in step with the boxes. The table
    // description follows a change of table before it is passed on
    // (DescribeThen), so the field map sees the chosen table's fields.
    void DoSaveSessionOptions() override;

private:
    TTableDestOptions& DestOptions() const;
    TSourceOptions* CurrentSource() const;

    TDestSchemaController* Schema;
    TDestTableController* Table;
    TSourceSetOptionsBase* SourceSet = nullptr;
    TCatalogueReads* Reads = nullptr;
};

// The destination set of a session with one destination table.
class T1ItemDestSetController : public TDataConvertController {
public:
    T1ItemDestSetController();

    // The destination set options (a T1ItemDestSetOptions over table destination options).
    void SetOptions(TDataConvertModel* options) override;
    void SetSourceSetOptions(TDataConvertModel* sourceSet) override;
    void SourceChanged() override;
    TTableDestController& TableDestController() const { return *TableDest; }

protected:
    void InitUIForSubControllers() override;

private:
    TTableDestController* TableDest;
};

} // namespace tarnwick
