/*
 * Load walks this controller first and then its sub-controllers; save walks the sub-controllers
 * first; validate stops at the first failure. A user edit in the view or in a sub-controller
 * arrives at ViewChanged. ViewChanged saves only this controller's own part and passes the notice
 * upward through NotifyChanged.
 */
#include "ui/framework/DataConvertController.h"

#include "log/Log.h"
#include "platform/Exception.h"
#include "session/DataConvertModel.h"

namespace tarnwick {

TDataConvertController::~TDataConvertController()
{
    // Sub-controllers before the view, and the view's notices no longer reach here.
    SubControllers_.clear();
    if (View_)
        View_->OnChanged = nullptr;
}

void TDataConvertController::Initialize(TPartUIPackage* package)
{
    UIPackage_ = package;
    InitUI();
    if (View_)
        View_->OnChanged = [this](QObject* sender) { ViewChanged(sender); };
    InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers()
{
    // The root cannot give sub-controllers their packages, so any controller that owns them must
    // override this.
    if (!SubControllers_.empty())
        throw Exception("Should inherited InitUIForSubControllers for " + ClassName());
}

TDataConvertController& TDataConvertController::AddSubController(std::unique_ptr<TDataConvertController> controller)
{
    // A sub-controller has already saved its own part before it notifies. The parent then saves
    // only its own part and notifies in turn, so an edit climbs the tree one level at a time.
    controller->OnChanged = [this](QObject* sender) { ViewChanged(sender); };
    SubControllers_.push_back(std::move(controller));
    return *SubControllers_.back();
}

void TDataConvertController::LoadSessionOptions()
{
    try {
        DoLoadSessionOptions();
        for (const auto& sub : SubControllers_)
            sub->LoadSessionOptions();
    } catch (const std::exception& error) {
        // A fill that failed half-way must not leave the page deaf to the user.
        if (View_ && View_->EventsMuted())
            View_->UnmuteEvents();
        TLog::Global().Error("Class: " + ClassName() + ".LoadSessionOptions, " + error.what());
        // The original message goes only to the log; the caller sees just "Can not load session".
        throw Exception("Can not load session");
    }
}

void TDataConvertController::SaveSessionOptions()
{
    try {
        for (const auto& sub : SubControllers_)
            sub->SaveSessionOptions();
        DoSaveSessionOptions();
    } catch (const std::exception& error) {
        TLog::Global().Error("Class: " + ClassName() + ".SaveSessionOptions, " + error.what());
        throw Exception("Can not save session");
    }
}

bool TDataConvertController::Validate()
{
    if (View_ && !View_->ValidateView())
        return false;
    if (!DoValidate())
        return false;
    for (const auto& sub : SubControllers_) {
        if (!sub->Validate())
            return false;
    }
    return true;
}

void TDataConvertController::SaveAndNotify()
{
    // A full save, sub-controllers included, unlike the own-part save that ViewChanged does.
    SaveSessionOptions();
    NotifyChanged(nullptr);
}

void TDataConvertController::NotifyChanged(QObject* sender)
{
    // Without an OnChanged listener, even the options' Changed hook is skipped.
    if (!OnChanged)
        return;
    if (Options)
        Options->Changed();
    OnChanged(sender);
}

void TDataConvertController::ViewChanged(QObject* sender)
{
    DoSaveSessionOptions();
    NotifyChanged(sender);
}

} // namespace tarnwick
