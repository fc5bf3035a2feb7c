/*
 * Adapts a loaded TConvertSession to the TExecutableSession interface the executor drives. Item
 * counts, per-item setup, file moves, model saving and item names are forwarded to the session or
 * its option objects. The constructor resolves the session's item as a TConvertItem once and keeps
 * the reference, so ConvertItem() needs no cast later. The session is held by reference and must
 * outlive this object.
 */
#include "convert/ConvertSessionRun.h"

#include "convert/ConvertItem.h"
#include "jsonsource/SourceOptions.h"
#include "platform/Exception.h"
#include "session/ConvertSession.h"

namespace tarnwick {
namespace {

TConvertItem& ItemOf(TConvertSession& session)
{
    // dynamic_cast gives null rather than throwing when the item is of another class, so the null
    // check turns that into an Exception at construction time.
    auto* item = dynamic_cast<TConvertItem*>(&session.ConvertItem());
    if (!item)
        throw Exception("TConvertSessionRun: the session's item is not a TConvertItem.");
    return *item;
}

} // namespace

// Item is bound here, once, so every later ConvertItem() call returns the same object without a
// cast.
TConvertSessionRun::TConvertSessionRun(TConvertSession& session) : Session(session), Item(ItemOf(session)) {}

int TConvertSessionRun::ItemCount() { return Session.ItemCount(); }

void TConvertSessionRun::ConfigOne(int index) { Session.ConfigOne(index); }

void TConvertSessionRun::AfterConvertOne(int index) { Session.AfterConvertOne(index); }

std::string TConvertSessionRun::SourceType() const { return Session.ConvertTypeOptions().SourceType; }

std::string TConvertSessionRun::LogFile() const { return Session.MiscOptions().LogFile; }

std::vector<std::string> TConvertSessionRun::MoveConvertedFiles(const std::vector<std::string>& files)
{
    return Session.SourceSetOptions().MoveConvertedFiles(files);
}

std::string TConvertSessionRun::MissingSourceText() { return Session.SourceSetOptions().GetMissingSourceText(); }

void TConvertSessionRun::SaveModels(const std::string& fileName) { Session.SaveModels(fileName); }

std::string TConvertSessionRun::DefaultExt() const { return Session.DefaultExt; }

std::vector<std::string> TConvertSessionRun::SourceFiles() { return Session.SourceSetOptions().GetSourceFiles(); }

std::string TConvertSessionRun::CurrentSourceDesc()
{
    const auto* source = dynamic_cast<const TSourceOptions*>(Session.SourceSetOptions().CurrentSourceOptions());
    // When no current source options are set, or they are not TSourceOptions, the cast gives null
    // and the base class's description is used instead.
    return source ? source->GetSourceDesc() : TExecutableSession::CurrentSourceDesc();
}

bool TConvertSessionRun::NeedWriteData() { return Session.NeedWriteData(); }

std::string TConvertSessionRun::GetSourceItemName() { return Session.GetSourceItemName(); }

std::string TConvertSessionRun::GetDestItemName() { return Session.GetDestItemName(); }

} // namespace tarnwick
