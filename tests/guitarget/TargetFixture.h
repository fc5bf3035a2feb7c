#pragma once
// What the target step's tests share: a destination factory logged on to the
// test server, a schema of their own emptied before each test, a dialog that
// holds the target step's controls by name, and a connection beside the
// window's for statements and checks.
#include "convert/DBObjectFactory.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/JsonSourceOptions.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/pages/FieldMapControllers.h"
#include "ui/pages/TableDestControllers.h"
#include "guitarget/TargetHostDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QTableView;

// Texts in failure messages as texts, not as their bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tarnwick::test {

// One source item: the source set of a 1-to-1 session.
class TOneSourceSet : public TSourceSetOptionsBase {
public:
    TJsonSourceOptions Source;
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel&) const override { return false; }
    void SelectItem(int) override {}
    int GetItemCount() const override { return 1; }
    std::string GetSourceSetDesc() const override { return {}; }
    TSourceOptionsBase* CurrentSourceOptions() override { return &Source; }
};

class TargetDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements through a connection of the test's own; "@." stands
    // for the test's schema.
    void Sql(const std::string& sql) const;
    std::string Value(const std::string& sql) const;
    bool TableExists(const std::string& table) const;
    // The schema's name quoted as the builder writes it.
    std::string QuotedSchema() const { return "\"" + Schema + "\""; }

    // The source's columns and sample rows (one text per column).
    void SetSource(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows = {},
                   const std::string& proposedTable = {});
    // The parts on a new host dialog, loaded from the options; the field map
    // follows destination changes as the view configuration makes it do.
    void OpenParts();
    // Chooses a table, as the user would, by typing its name into the box.
    void ChooseTable(const std::string& table);
    void ChooseLoadType(const char* loadType);
    bool Validate();

    QTableView* Grid() const;
    std::vector<std::string> MappedFields() const;

    // A schema of each test's own: test programs run their tests side by side.
    std::string Schema;
    std::unique_ptr<TDBObjectFactory> Factory;
    TOneSourceSet SourceSet;
    std::unique_ptr<TTableDestOptions> Dest;
    std::unique_ptr<TTargetHostDialog> Host;
    TTableDestUIPackage DestPackage;
    TFieldMapUIPackage MapPackage;
    std::unique_ptr<TTableDestController> DestController;
    std::unique_ptr<TTableFieldMapController> MapController;
};

} // namespace tarnwick::test
