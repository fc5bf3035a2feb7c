#pragma once
// Controllers join a view to one options object of a session: they load the
// options into the view, save the view into the options, validate, and pass
// the user's edits on. A controller may own sub-controllers; the three walks
// (load, save, validate) go through them.
#include "platform/Object.h"
#include "ui/framework/DataConvertView.h"
#include "ui/framework/UIPackage.h"

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace tarnwick {

class TConvertSession;
class TDataConvertModel;
class TDestOptionsBase;
class TSourceOptionsBase;

class TDataConvertController : public TObject {
public:
    using TChanged = std::function<void(QObject* sender)>;

    TDataConvertController() = default;
    ~TDataConvertController() override;
    TDataConvertController(const TDataConvertController&) = delete;
    TDataConvertController& operator=(const TDataConvertController&) = delete;

    // Keeps the package, builds the view (InitUI), points the view's change
    // notice here and initialises the sub-controllers.
    void Initialize(TPartUIPackage* package);

    // Options to screen: this controller first, then its sub-controllers. A
    // failure is logged ("Class: <class>.LoadSessionOptions, <message>") and
    // raises "Can not load session"; the view is never left muted.
    void LoadSessionOptions();
    // Screen to options: the sub-controllers first, then this one. A failure is
    // logged likewise and raises "Can not save session".
    void SaveSessionOptions();
    // The view's checks, this controller's, then each sub-controller's; the
    // first false ends the walk.
    bool Validate();

    void SaveAndNotify();
    // When OnChanged is set: the options' change hook, then OnChanged.
    void NotifyChanged(QObject* sender);
    // A user edit in the view: this controller's own save, then NotifyChanged.
    void ViewChanged(QObject* sender);

    virtual void SetOptions(TDataConvertModel* options) { Options = options; }
    // Further options some controllers are given by the view configuration;
    // nothing in the root.
    virtual void SetSourceSetOptions(TDataConvertModel* /*sourceSet*/) {}
    virtual void SetItemOptions(TSourceOptionsBase* /*source*/, TDestOptionsBase* /*dest*/) {}
    virtual void SetSession(TConvertSession* /*session*/) {}

    // Change notices from the other parts of a session; nothing in the root.
    virtual void SourceChanged() {}
    virtual void DestChanged() {}
    virtual void FieldMapChanged() {}

    TPartUIPackage* UIPackage() const { return UIPackage_; }
    TDataConvertModel* GetOptions() const { return Options; }
    TDataConvertView* View() const { return View_.get(); }
    const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const { return SubControllers_; }

    TChanged OnChanged;

protected:
    virtual void DoSaveSessionOptions() {}
    virtual void DoLoadSessionOptions() {}
    // Builds the view from the package; nothing in the root.
    virtual void InitUI() {}
    // Initialises the sub-controllers with their packages. The root fails when
    // there are any: a controller with sub-controllers must give its own.
    virtual void InitUIForSubControllers();
    virtual bool DoValidate() { return true; }

    void SetView(std::unique_ptr<TDataConvertView> view) { View_ = std::move(view); }
    // Takes a sub-controller; its change notices pass through ViewChanged.
    TDataConvertController& AddSubController(std::unique_ptr<TDataConvertController> controller);
    // The package as the class the controller needs ("Cast Error: ..." otherwise).
    template <class T>
    T& Package() const
    {
        return PackageAs<T>(UIPackage_);
    }

    TDataConvertModel* Options = nullptr;

private:
    TPartUIPackage* UIPackage_ = nullptr;
    std::unique_ptr<TDataConvertView> View_;
    std::vector<std::unique_ptr<TDataConvertController>> SubControllers_;
};

} // namespace tarnwick
