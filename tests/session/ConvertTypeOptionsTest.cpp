/*
 * Tests the conversion type names and the options object that holds them: the Set-suffix helpers,
 * and how a ConvertType name splits into source and dest types. It also checks which of the 1To1,
 * NTo1 and NToN kinds a name falls in, saving and loading the four type keys, cloning and
 * comparing, and how a session file's section is chosen. Each file-based case writes into its own
 * TempDir.
 */
#include "platform/IniFile.h"
#include "session/ConvertTypeOptions.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::TempDir;

TEST(TypeNames, SetHelpers)
{
    EXPECT_TRUE(IsSetType("JsonSet"));
    // The suffix check is case-sensitive, so Jsonset is not a set.
    EXPECT_FALSE(IsSetType("Jsonset"));
    EXPECT_EQ(StripSet("JsonSet"), "Json");
    EXPECT_EQ(StripSet("Table"), "Table");
    EXPECT_EQ(SetItemWord("TableSet"), "tables");
    EXPECT_EQ(SetItemWord("MongoCollectionSet"), "collections");
    EXPECT_EQ(SetItemWord("JsonSet"), "files");
    // Names without a known set word, even an empty one, fall back to files.
    EXPECT_EQ(SetItemWord(""), "files");
}

TEST(ConvertTypeOptions, KindsFollowTheTwoTypeNames)
{
    struct Case {
        const char* convertType;
        const char* source;
        const char* dest;
        bool is1To1, isNTo1, isNToN;
    } cases[] = {
        {"JsonToTable", "Json", "Table", true, false, false},
        {"JsonSetToTable", "JsonSet", "Table", false, true, false},
        {"JsonSetToTableSet", "JsonSet", "TableSet", false, false, true},
        {"JsonToTableSet", "Json", "TableSet", false, false, false},   // fits no kind
        {"Nothing", "", "", true, false, false},
        {"ToTable", "", "Table", true, false, false},
    };
    for (const auto& c : cases) {
        const TConvertTypeOptions o(c.convertType);
        EXPECT_EQ(o.SourceType, c.source) << c.convertType;
        EXPECT_EQ(o.DestType, c.dest) << c.convertType;
        EXPECT_EQ(o.Is1To1(), c.is1To1) << c.convertType;
        EXPECT_EQ(o.IsNTo1(), c.isNTo1) << c.convertType;
        EXPECT_EQ(o.IsNToN(), c.isNToN) << c.convertType;
    }
    EXPECT_EQ(TConvertTypeOptions("JsonToTable").Describe(),
              "ConvertType: JsonToTable, SourceType: Json, DestType: Table, SourceStoreType: ");
}

TEST(ConvertTypeOptions, SavesLoadsClonesAndCompares)
{
    TempDir dir;
    const std::string file = dir.file("s.jif");
    TConvertTypeOptions saved("JsonSetToTable");
    saved.SaveToFile(file, "Load");
    EXPECT_EQ(test::readFile(file),
              "[Load]\nConvertType=JsonSetToTable\nSourceType=JsonSet\nDestType=Table\nSourceStoreType=\n");
    auto loaded = TConvertTypeOptions::CreateFromFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->Equals(saved));
    // Equals compares type names case-sensitively.
    loaded->SourceType = "jsonset";
    EXPECT_FALSE(loaded->Equals(saved));

    TConvertTypeOptions partial;
    partial.ConvertType = "JsonToTable";
    partial.DestType = "Other";
    // Clone fills only the empty SourceType from ConvertType; the DestType already set to Other is
    // kept.
    const auto clone = partial.Clone();
    EXPECT_EQ(clone->SourceType, "Json");
    EXPECT_EQ(clone->DestType, "Other");
}

TEST(ConvertTypeOptions, CreateFromFileNeedsBothTypeNames)
{
    TempDir dir;
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.file("missing.jif")));
    // Type keys outside a session section are not picked up.
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.write("a.jif", "[Other]\nSourceType=Json\nDestType=Table\n")));
    // A ConvertType key does not stand in for a missing DestType.
    EXPECT_FALSE(TConvertTypeOptions::CreateFromFile(dir.write("b.jif", "[Load]\nConvertType=JsonToTable\nSourceType=Json\n")));
    // Section and key names match case-insensitively, and ConvertType is not needed when both type
    // names are present.
    const auto o = TConvertTypeOptions::CreateFromFile(dir.write("c.jif", "[IMPORT]\nsourcetype=JsonSet\nDESTTYPE=Table\n"));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->IsNTo1());
}

TEST(DataConvertModel, SessionSectionByFixedOrderOfHeadersOnly)
{
    TempDir dir;
    struct Case {
        const char* text;
        const char* section;
    } cases[] = {
        {"[Convert]\nA=1\n[load]\nB=2\n", "Load"},
        {"[Main]\nNote=[import]\n[LOAD]\n", "Load"},
        {"[Export]\n[Unload]\n", "Unload"},
        // A value that contains "[load]" is not a section header.
        {"[Import]\nLogFile=/tmp/[load]/run.log\n", "Import"},
        {"[Other]\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDataConvertModel::GetSessionSection(dir.write("s.jif", c.text)), c.section) << c.text;
    // A missing file gives an empty section, like a file with no known section.
    EXPECT_EQ(TDataConvertModel::GetSessionSection(dir.file("none.jif")), "");
}

TEST(DataConvertModel, DescriptionNamesTheClass)
{
    // The qualified call skips any override and shows the base description, which names the
    // concrete class.
    EXPECT_EQ(TConvertTypeOptions().TDataConvertModel::GetDescription(), "DataConvertModel class TConvertTypeOptions");
}
