/*
 * Exercises TPostgresDBLogonOption without a server: saving and loading its ini section, where
 * each password is encrypted and kept only when its save flag is set; refusing passwords the
 * cipher cannot hold before the file is touched; saved logons in a registry file; reading and
 * quoting command-line parameters; and Check, GetDescription and the copy into and out of a
 * TConnection. Each test writes into its own TempDir, and Mode reads back permission bits to show
 * that files holding logons end up readable by their owner only.
 */
#include "connection/Connection.h"
#include "connection/LogonTunnel.h"
#include "connection/PostgresDBLogonOption.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarnwick {
namespace {

// Returns only the permission bits; a failed stat leaves info zeroed, giving 0.
unsigned Mode(const std::string& file)
{
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

// A complete option whose values the tests expect back after a save and a load.
TPostgresDBLogonOption SampleOption()
{
    TPostgresDBLogonOption option;
    option.Username = "loader";
    option.Password = "tarnwick";
    option.Server = "db.example";
    option.Port = "5433";
    option.Database = "sales";
    option.UseUnicode = "True";
    return option;
}

TEST(LogonOption, IniSectionIsWrittenInOrderWithTheEncryptedPasswordAndOwnerOnly)
{
    test::TempDir dir;
    const std::string file = dir.write("load.jif", "[Load]\nConvertType=JsonToTable\n");
    // Starts the file readable by group and others, so 0600 afterwards shows the save narrowed the
    // mode.
    chmod(file.c_str(), 0644);
    TPostgresDBLogonOption option = SampleOption();
    option.SavePassword = true;
    option.SaveToIniFile(file, "TargetDB");
    EXPECT_EQ(Mode(file), 0600u);
    // The new section follows the existing content after a blank line, with its keys in a fixed
    // order.
    EXPECT_EQ(test::readFile(file),
              "[Load]\nConvertType=JsonToTable\n\n[TargetDB]\nSavePassword=1\nPasswordEncrypted=1\n"
              "Password=02E8D812DB2209F4\nUseUnicode=1\nUseSSH=0\nDBType=PostgreSQL\nServer=db.example\n"
              "Port=5433\nUsername=loader\nDatabase=sales\n");

    TPostgresDBLogonOption loaded;
    // The lower-case section name shows the lookup ignores case.
    loaded.LoadFromIniFile(file, "targetdb");
    EXPECT_EQ(loaded.Password, "tarnwick");
    EXPECT_TRUE(loaded.PasswordEncrypted);
    EXPECT_EQ(loaded.UseUnicode, "True");
    // A loaded option must give the same parameter text as the one that was saved.
    EXPECT_EQ(loaded.GetCmdLineParams(), option.GetCmdLineParams());

    // The new directory does not exist yet; the save must create it and give the file owner-only
    // mode.
    const std::string created = dir.file("new/fresh.jif");
    option.SaveToIniFile(created, "TargetDB");
    EXPECT_EQ(Mode(created), 0600u);
}

// Each case sets both passwords but turns on a different save flag; a password whose flag is off
// must be written as an empty value, since a missing key would read back as the "?" default.
TEST(LogonOption, IniSectionKeepsAPasswordOnlyWhenItsFlagSaysSo)
{
    struct Case {
        bool savePassword, sshSavePassword;
        const char* password;
        const char* sshPassword;
    };
    const Case cases[] = {
        {false, false, "", ""},
        {true, false, "02E8D812DB2209F4", ""},
        {false, true, "", "9C12E6D26C1896D6"},
    };
    for (const Case& c : cases) {
        // Labels the case with two digits, for example "10" for SavePassword on and
        // SSHSavePassword off.
        SCOPED_TRACE(std::to_string(c.savePassword) + std::to_string(c.sshSavePassword));
        test::TempDir dir;
        const std::string file = dir.write("s.jif", "[Load]\n");
        TPostgresDBLogonOption option = SampleOption();
        option.SavePassword = c.savePassword;
        option.UseSSH = true;
        option.SSHOption->SSHHost = "jump";
        option.SSHOption->SSHPassword = "secret";
        option.SSHOption->SSHSavePassword = c.sshSavePassword;
        option.SaveToIniFile(file, "TargetDB");
        const TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("TargetDB", "Password", "?"), c.password);
        EXPECT_EQ(ini.ReadString("TargetDB", "SSHPassword", "?"), c.sshPassword);
    }
}

// Missing keys take defaults: port 5432, UseUnicode "False" and SSH port 22; a password not
// flagged as encrypted is used as it stands, while the flagged SSH password is decrypted.
TEST(LogonOption, IniDefaultsPlainPasswordsAndSshSettings)
{
    test::TempDir dir;
    const std::string file = dir.write("s.jif", "[TargetDB]\nPassword=plain text\nServer=h\nUseSSH=1\nSSHHost=jump\n"
                                                "SSHPasswordEncrypted=1\nSSHPassword=9C12E6D26C1896D6\n");
    TPostgresDBLogonOption option;
    option.LoadFromIniFile(file, "TargetDB");
    EXPECT_EQ(option.Password, "plain text");   // not flagged encrypted: used as it stands
    EXPECT_EQ(option.Port, "5432");
    EXPECT_EQ(option.UseUnicode, "False");
    EXPECT_TRUE(option.UseSSH);
    EXPECT_EQ(option.SSHOption->SSHHost, "jump");
    EXPECT_EQ(option.SSHOption->SSHPort, 22);
    EXPECT_EQ(option.SSHOption->SSHPassword, "secret");

    test::TempDir other;
    // A flagged password that is not hex text must throw rather than load.
    const std::string bad = other.write("bad.jif", "[TargetDB]\nPasswordEncrypted=1\nPassword=not hex!\n");
    try {
        option.LoadFromIniFile(bad, "TargetDB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error: not a Hex String");
    }
}

// Both the main and the SSH password are checked, and the file must read exactly as before after
// each refused save.
TEST(LogonOption, PasswordsTheCipherCannotKeepAreRefusedBeforeAnythingIsWritten)
{
    test::TempDir dir;
    const std::string file = dir.write("s.jif", "[Load]\n");
    TPostgresDBLogonOption option = SampleOption();
    option.Password = "\xE5\xAF\x86\xE7\xA0\x81";   // two CJK characters
    EXPECT_THROW(option.SaveToIniFile(file, "TargetDB"), Exception);
    EXPECT_EQ(test::readFile(file), "[Load]\n");

    option.Password = "ok";
    option.UseSSH = true;
    option.SSHOption->SSHPassword = "\xE2\x82\xAC";
    try {
        option.SaveToIniFile(file, "TargetDB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "The SSH password holds characters above U+00FF, which cannot be stored encrypted.");
    }
    EXPECT_EQ(test::readFile(file), "[Load]\n");
}

TEST(LogonOption, SavedLogonsInTheRegistry)
{
    test::TempDir dir;
    TPostgresDBLogonOption option = SampleOption();
    option.RegistryFileName = dir.file("config/registry.ini");
    EXPECT_EQ(option.GetRegistryKey(), "Software\\Ovelmark\\PostgresList");
    // A backslash inside a logon name is written as "//" in the key path.
    EXPECT_EQ(option.GetLogonKey("a\\b"), "Software\\Ovelmark\\PostgresList\\a//b");

    option.SaveToRegistry("loader@db.example:5433:sales");   // "Save Password" off: no password kept
    option.SavePassword = true;
    option.UseSSH = true;
    option.SSHOption->SSHHost = "jump";
    option.SSHOption->SSHPort = 2222;
    option.SSHOption->SSHSavePassword = true;
    option.SSHOption->SSHPassword = "secret";
    option.SaveToRegistry("with password");
    option.WriteLastLogonName("with password", "");
    // The registry file is kept owner-only, like the ini files.
    EXPECT_EQ(Mode(option.RegistryFileName), 0600u);

    TRegistry registry(option.RegistryFileName);
    ASSERT_TRUE(registry.OpenKey("Software\\Ovelmark\\PostgresList\\loader@db.example:5433:sales", false));
    EXPECT_EQ(registry.ReadString("Password"), "");
    EXPECT_EQ(registry.ReadInteger("PasswordEncrypted"), 1);
    // Values come back in the order they were written, with the password value present but empty.
    EXPECT_EQ(registry.GetValueNames(),
              (std::vector<std::string>{"Save Password", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH",
                                        "Server", "Port", "Username", "Database"}));
    // Adds a LastTime key and a key spelled with "_$slash$_"; GetLogonNames must leave LastTime
    // out and read the second name back with a backslash.
    registry.OpenKey("Software\\Ovelmark\\PostgresList\\LastTime", true);
    registry.WriteString("x", "y");
    registry.OpenKey("Software\\Ovelmark\\PostgresList\\old_$slash$_name", true);
    registry.WriteString("Server", "z");

    TPostgresDBLogonOption loaded;
    loaded.RegistryFileName = option.RegistryFileName;
    EXPECT_EQ(loaded.GetLogonNames(),
              (std::vector<std::string>{"loader@db.example:5433:sales", "with password", "old\\name"}));
    EXPECT_EQ(loaded.ReadLastLogonName(""), "with password");
    loaded.LoadFromRegistry("with password");
    EXPECT_EQ(loaded.Password, "tarnwick");
    EXPECT_TRUE(loaded.SavePassword);
    EXPECT_EQ(loaded.Port, "5433");
    EXPECT_EQ(loaded.UseUnicode, "True");
    EXPECT_TRUE(loaded.UseSSH);
    EXPECT_EQ(loaded.SSHOption->SSHPort, 2222);
    EXPECT_EQ(loaded.SSHOption->SSHPassword, "secret");
    // Loading the logon saved without a password must clear the password and the SSH switch left
    // by the previous load.
    loaded.LoadFromRegistry("loader@db.example:5433:sales");
    EXPECT_EQ(loaded.Password, "");
    EXPECT_FALSE(loaded.UseSSH);
}

TEST(LogonOption, CommandLineParameters)
{
    TPostgresDBLogonOption option;
    // Keys match without regard to case and with or without the postgres_ prefix, so
    // postgres_server=s2 overrides server=s1; values lose surrounding spaces but keep inner ones,
    // "TRUE" is stored as "true", and an empty database is accepted.
    option.LoadFromParams({"session=a.jif", "username= short ", "server=s1", "postgres_server=s2", "PORT=6000",
                           "Postgres_Password=p w", "postgres_unicode=TRUE", "database="});
    EXPECT_EQ(option.Username, "short");
    EXPECT_EQ(option.Server, "s2");
    EXPECT_EQ(option.Port, "6000");
    EXPECT_EQ(option.Password, "p w");
    EXPECT_EQ(option.UseUnicode, "true");
    EXPECT_EQ(option.Database, "");
    // The output always uses the postgres_ prefix, quotes every value and follows a fixed key
    // order; passing true masks the password as asterisks.
    EXPECT_EQ(option.GetCmdLineParams(),
              " postgres_username=\"short\" postgres_password=\"p w\" postgres_server=\"s2\" postgres_database=\"\""
              " postgres_port=\"6000\" postgres_unicode=\"true\"");
    EXPECT_EQ(option.GetCmdLineParams(true).find("p w"), std::string::npos);
    EXPECT_NE(option.GetCmdLineParams(true).find(" postgres_password=\"******\""), std::string::npos);
    // A value with shell-special characters stays one argument with its text intact.
    option.Password = "a\"b$c`d\\e";
    EXPECT_NE(option.GetCmdLineParams().find(" postgres_password=\"a\\\"b\\$c\\`d\\\\e\""), std::string::npos);
}

TEST(LogonOption, CheckDescriptionAndConnectionTransfer)
{
    TPostgresDBLogonOption option;
    // Check reports the first empty field in the order Username, Password, Server, Port; the table
    // fills them one at a time and expects the message for the next field.
    const std::pair<std::string TPostgresDBLogonOption::*, const char*> steps[] = {
        {&TPostgresDBLogonOption::Username, "Please enter Password."},
        {&TPostgresDBLogonOption::Password, "Please enter Server (hostname or ip)."},
        {&TPostgresDBLogonOption::Server, "Please enter Port."},
    };
    EXPECT_FALSE(option.Check());
    EXPECT_EQ(option.ErrorMessage, "Please enter Username.");
    for (const auto& [field, next] : steps) {
        option.*field = "x";
        EXPECT_FALSE(option.Check());
        EXPECT_EQ(option.ErrorMessage, next);
    }
    option.Port = "5432";
    EXPECT_TRUE(option.Check());

    option.UseUnicode = "True";
    EXPECT_EQ(option.GetDescription(), "DBType: PostgreSQL, UseSSH: 0, UseUnicode: True");

    TConnection connection;
    // A port that is not a number reaches the connection as 5432, while an empty port reaches it
    // as 0.
    option.Port = "not a number";
    option.AssignToConnection(connection);
    EXPECT_EQ(connection.Port, 5432);
    EXPECT_EQ(connection.ProviderOption("UseUnicode"), "True");
    option.Port = "";   // left to PGPORT
    option.AssignToConnection(connection);
    EXPECT_EQ(connection.Port, 0);
    connection.Port = 6543;
    TPostgresDBLogonOption back;
    // The connection's numeric port is read back as text, and fields the connection does not
    // change keep their "x" values.
    back.AssignFromConnection(connection);
    EXPECT_EQ(back.Port, "6543");
    EXPECT_EQ(back.Server, "x");
    EXPECT_EQ(back.GetLogonName(connection), "x@x:6543");   // no database: ends with the port
}

} // namespace
} // namespace tarnwick
