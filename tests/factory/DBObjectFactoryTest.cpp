/*
 * Checks how provider names are normalised to short database types and back, and how the two
 * factories build database-side objects from the class registry under names of the form
 * "U<type><role>.T<type><role>". The fixture registers the Postgres helper, dictionary and date
 * parser and a test writer before each test, so those names resolve, while an unregistered type
 * such as Oracle fails with the registry's message. The database-side factory gives its dictionary
 * and logon its own connection, and the convert-side factory passes the connection it was given to
 * each writer it makes.
 */
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "convert/ConvertObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "dbschema/PostgresDBDictionary.h"
#include "dbschema/PostgresDBHelper.h"
#include "platform/Exception.h"
#include "valueparse/DateFormatParser.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Holds only a connection pointer, so the test can see which connection the factory gives a new
// writer.
class TTestWriterBase {
public:
    virtual ~TTestWriterBase() = default;
    void SetConnection(TConnection* c) { Connection = c; }
    TConnection* Connection = nullptr;
};
// Its name yields "UPostgresWriter.TPostgresWriter", the class QualifiedRoleClass gives for the
// Postgres writer role.
class TPostgresWriter : public TTestWriterBase {};

class DBObjectFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRttiUtil::RegisterClass<TPostgresDBHelper, TDBHelper>();
        TRttiUtil::RegisterClass<TPostgresDBDictionary, TDBDictionary>();
        TRttiUtil::RegisterClass<TPostgresDateFormatParser, TDateFormatParser>();
        TRttiUtil::RegisterClass<TPostgresWriter, TTestWriterBase>();
    }
};

} // namespace

TEST(DatabaseTypeNames, NormalisedProviderAndRoleClassNames)
{
    // Names it does not know, such as "Oracle" and "PG", come back unchanged, and an empty name
    // stays empty.
    struct Case {
        const char* in;
        const char* type;
    } cases[] = {{"PostgreSQL", "Postgres"}, {"postgres", "Postgres"},   {"Microsoft SQL SERVER 2019", "MsSql"},
                 {"MySQL", "Mysql"},         {"SQLite", "Sqlite"},       {"dBase DBF", "DBF"},
                 {"Oracle", "Oracle"},       {"PG", "PG"},               {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseProviderName(c.in), c.type) << c.in;
    EXPECT_EQ(ProviderNameOf("Postgres"), "PostgreSQL");
    EXPECT_EQ(ProviderNameOf("MsSql"), "SQL Server");
    EXPECT_EQ(ProviderNameOf("Mysql"), "MySQL");
    EXPECT_EQ(ProviderNameOf("Sqlite"), "SQLite");
    EXPECT_EQ(ProviderNameOf("postgres"), "postgres");   // exact comparison
    // The provider name is normalised first, so "PostgreSQL" and "Postgres" lead to the same class
    // name.
    EXPECT_EQ(QualifiedRoleClass("PostgreSQL", "Writer"), "UPostgresWriter.TPostgresWriter");
    EXPECT_EQ(QualifiedRoleClass("Postgres", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
}

TEST_F(DBObjectFactoryTest, DatabaseSideObjectsComeFromTheRegistry)
{
    TDBObjectFactory factory("Postgres");
    EXPECT_EQ(factory.GetDBType(), "Postgres");
    EXPECT_EQ(factory.GetConnection().ProviderName(), "PostgreSQL");
    EXPECT_FALSE(factory.GetConnection().LoginPrompt);
    EXPECT_NE(dynamic_cast<TPostgresDBDictionary*>(&factory.GetDictionary()), nullptr);
    // The dictionary and the logon both point at the factory's one connection.
    EXPECT_EQ(factory.GetDictionary().Connection(), &factory.GetConnection());
    EXPECT_EQ(&factory.GetConnection(), &factory.GetLogon().Connection());
    EXPECT_EQ(factory.GetLogon().DatabaseName(), "Postgres");
    EXPECT_NE(dynamic_cast<TPostgresDBHelper*>(TDBObjectFactory::NewDBHelper("PostgreSQL").get()), nullptr);
    try {
        // No Oracle helper is registered, so creation throws.
        TDBObjectFactory::NewDBHelper("Oracle");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can not find class type: UOracleDBHelper.TOracleDBHelper");
    }
}

TEST_F(DBObjectFactoryTest, ConvertSideWriterGetsTheConnection)
{
    TConnection connection;
    connection.SetProviderName("PostgreSQL");
    TDBConvertObjectFactory factory(&connection);
    EXPECT_EQ(factory.GetDBType(), "Postgres");
    const auto writer = factory.NewWriter<TTestWriterBase>();
    EXPECT_NE(dynamic_cast<TPostgresWriter*>(writer.get()), nullptr);
    EXPECT_EQ(writer->Connection, &connection);
    EXPECT_NE(dynamic_cast<TPostgresDateFormatParser*>(TDBConvertObjectFactory::NewDateFormatParser("Postgres").get()),
              nullptr);
    // Without a connection the database type is empty.
    EXPECT_EQ(TDBConvertObjectFactory().GetDBType(), "");
}
