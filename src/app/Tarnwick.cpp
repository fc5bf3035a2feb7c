/*
 * Starts the program by registering the database-specific and session classes with the class
 * registry, reading the locale settings, storing the command line and loading the default field
 * types from the config ini file, then creating the single application object and running it.
 * Instance creates and initializes that object on first use, and if Initialize throws it resets
 * the owned pointer before rethrowing. Main turns any start-up failure into exit code 2.
 */
#include "app/Tarnwick.h"

#include "connection/PostgresDBLogonOption.h"
#include "convert/RttiUtil.h"
#include "dbschema/FieldTypeNameMap.h"
#include "dbschema/PostgresDBDictionary.h"
#include "dbschema/PostgresDBHelper.h"
#include "dbwrite/PostgresWriter.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/FolderChoiceOptions.h"
#include "jsonsource/JsonSourceOptions.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/LocaleSettings.h"
#include "valueparse/DateFormatParser.h"

#include <cstdio>

namespace tarnwick {

void RegisterStartupClasses()
{
    TRttiUtil::RegisterClass<TPostgresDBLogonOption, TDBLogonOption, TLogonOption>();
    TRttiUtil::RegisterClass<TPostgresDBHelper, TDBHelper>();
    TRttiUtil::RegisterClass<TPostgresDBDictionary, TDBDictionary>();
    TRttiUtil::RegisterClass<TPostgresWriter, TUniDBWriter, TDBWriter, TDataWriter>();
    TRttiUtil::RegisterClass<TPostgresDateFormatParser, TDateFormatParser>();
    // The session sides, for code that makes them by their registered names.
    TRttiUtil::RegisterClass<TJsonSourceOptions, TSourceOptions, TSourceOptionsBase, TDataConvertModel>();
    TRttiUtil::RegisterClass<TFolderChoiceOptions, TSourceSetChoiceOptions, TDataConvertModel>();
    TRttiUtil::RegisterClass<TTableDestOptions, TDestOptions, TDestOptionsBase, TDataConvertModel>();
}

TTarnwick& TTarnwick::Instance()
{
    if (!HasInstance()) {
        OwnedInstance().reset(new TTarnwick());
        try {
            static_cast<TTarnwick&>(*OwnedInstance()).Initialize();
        } catch (...) {
            OwnedInstance().reset();
            throw;
        }
    }
    // A dynamic_cast to a reference throws std::bad_cast if the object that TApp::Instance returns
    // is not a TTarnwick.
    return dynamic_cast<TTarnwick&>(TApp::Instance());
}

int TTarnwick::Main(int argc, char** argv)
{
    RegisterStartupClasses();
    // The user's number and date settings, read once before any worker starts.
    platform::LocaleSettings::current();
    SetCommandLine(argc, argv);
    try {
        LoadDefaultFieldType(ConfigIniFileName());
        return Instance().Run();
    } catch (const AbortException&) {
        return 2;   // start-up failed; the reason has been reported
    } catch (const std::exception& e) {
        // Any other failure, including one from LoadDefaultFieldType, prints its message to stderr
        // and also gives exit code 2, so the exit code alone does not tell the two cases apart.
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

} // namespace tarnwick
