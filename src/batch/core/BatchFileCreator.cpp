/*
 * Each Execute builds a fresh dialog through CreateDialog, sets its session file when one is
 * given, shows it and frees it on return; the logon creator throws when no factory was set.
 */
#include "batch/core/BatchFileCreator.h"

#include "platform/Exception.h"

namespace tarnwick {

bool TBatchFileCreator::Execute()
{
    return CreateDialog()->Execute();
}

bool TBatchFileCreator::Execute(const std::string& sessionFile)
{
    auto dialog = CreateDialog();
    dialog->SetSessionFile(sessionFile);
    return dialog->Execute();
}

std::unique_ptr<TBatchFileDialog> TLogonBatchFileCreator::CreateDialog()
{
    if (!MakeDialog)
        throw Exception("TLogonBatchFileCreator.CreateDialog: no batch file dialog in this build");
    return MakeDialog(SourceLogonOption, DestLogonOption);
}

} // namespace tarnwick
