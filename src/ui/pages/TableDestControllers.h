#pragma once
// The controllers of the destination parts: the schema, the table, both as
// one table destination, and the destination set of a 1-to-1 or N-to-1
// session, whose one sub-controller is the table destination.
#include "ui/framework/DataConvertController.h"

#include <string>

namespace tarnwick {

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

protected:
    void InitUIForSubControllers() override;
    // Keeps the table options' schema and the table description in step
    // with the boxes, so the field map sees the chosen table's fields.
    void DoSaveSessionOptions() override;

private:
    TTableDestOptions& DestOptions() const;
    TSourceOptions* CurrentSource() const;

    TDestSchemaController* Schema;
    TDestTableController* Table;
    TSourceSetOptionsBase* SourceSet = nullptr;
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
