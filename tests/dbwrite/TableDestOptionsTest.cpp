// Session keys of the table destination and the field list text.
#include "dbwrite/TableDestOptions.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(TableDestOptions, ReadsOldKeysLoadTypesAndFieldLists)
{
    test::TempDir dir;
    // The Fields value splits into pieces at "|" and each piece at ","; "created" has four parts,
    // so its third part is the date format and its empty fourth is the null text, and LoadType 2
    // is expected to read back as "Update".
    const std::string file = dir.write("s.jif", "[Load]\nTable=orders\nSchema=sales\nLoadType=2\nUpdateKey=id\n"
                                                "Fields=id,int4,|name,varchar,NA|created,timestamp,dd/mm/yyyy,\n");
    TTableDestOptions options;
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.TableOptions().TableName, "orders");
    EXPECT_EQ(options.SchemaOptions().Schema, "sales");
    // One Schema key fills both the schema options and the table options.
    EXPECT_EQ(options.TableOptions().Schema, "sales");
    EXPECT_EQ(options.TableOptions().LoadType, "Update");
    EXPECT_EQ(options.TableOptions().UpdateKey, "id");
    EXPECT_EQ(options.DestFields, (std::vector<std::string>{"id", "name", "created"}));
    EXPECT_EQ(options.NullValues.Value("name"), "NA");   // three pieces: the third is the null text
    EXPECT_EQ(options.DateFormats.Value("name"), "");
    EXPECT_EQ(options.DateFormats.Value("created"), "dd/mm/yyyy");

    // Loading again gives the file's fields once, not twice.
    options.LoadFromFile(file, "Load");
    EXPECT_EQ(options.DestFields.size(), 3u);
}

TEST(TableDestOptions, SavesLoadTypeNumbersAndTheKeyOnlyForUpdates)
{
    test::TempDir dir;
    const std::string file = dir.write("s.jif", "[Load]\nUpdateKey=stale\n");
    TTableDestOptions options;
    options.TableOptions().TableName = "orders";
    options.TableOptions().LoadType = "Append";
    options.TableOptions().UpdateKey = "id";
    // The item has no type, so the saved piece is name, empty type, format, null text, joined by
    // "*".
    options.AddDestItemFromFile({"created", "yyyy-mm-dd hh24:mi:ss", "NULL", false});
    options.SaveToFile(file, "Load");
    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), "0");
    EXPECT_FALSE(ini.ValueExists("Load", "UpdateKey"));
    EXPECT_EQ(ini.ReadString("Load", "DestFields", ""), "created**yyyy-mm-dd hh24:mi:ss*NULL");

    options.TableOptions().LoadType.clear();
    options.SaveToFile(file, "Load");
    EXPECT_EQ(TIniFile(file).ReadString("Load", "LoadType", ""), "1");

    TTableDestOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.TableOptions().LoadType, "Replace");
    EXPECT_EQ(loaded.DestFields, options.DestFields);
    EXPECT_EQ(loaded.DateFormats.Value("created"), "yyyy-mm-dd hh24:mi:ss");
    // The saved file holds no key for a Replace, so the expected options drop theirs before Equals
    // compares them.
    options.TableOptions().LoadType = "Replace";
    options.TableOptions().UpdateKey.clear();
    options.FlaggedFields.push_back("created");   // flags of the field map page do not count
    EXPECT_TRUE(loaded.Equals(options));
}

TEST(TableDestOptions, MalformedFieldListRefusesTheSession)
{
    // The second piece has only a name, too few parts, so parsing throws instead of guessing the
    // rest.
    EXPECT_THAT([] { ParseDestFieldsText("id*int4*|name"); },
                testing::ThrowsMessage<Exception>(testing::StrEq("TTableDestOptions.LoadFromFile, Parse Fields Error.")));
    EXPECT_TRUE(ParseDestFieldsText("  ").empty());
    // "#" is accepted as a part separator too, so "n" here is the third part, the null text.
    EXPECT_EQ(ParseDestFieldsText("a#t#n").at(0).NullText, "n");
}

} // namespace
} // namespace tarnwick
