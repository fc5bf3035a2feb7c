#pragma once
// UI packages: the named controls of one page part, found on a dialog by
// objectName. The names are the contract between a dialog's form and the code
// that fills and reads it.
#include "platform/Exception.h"
#include "platform/Object.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <typeinfo>

namespace tarnwick {

class TUIPackage : public TObject {
public:
    // Finds the part's controls on the dialog and keeps pointers to them. A
    // missing control fails with "Can not find '<name>' in '<dialog name>'".
    virtual void BindControls(QWidget* dialog) = 0;

protected:
    // The dialog's descendant of that name, compared without regard to case;
    // null when there is none.
    static QWidget* LookUpControl(QWidget* dialog, const QString& name);
    // The control of that name as T; fails when it is missing or of another kind.
    template <class T>
    static T* FindControl(QWidget* dialog, const QString& name);
    // The same, but null when the dialog has no control of that name.
    template <class T>
    static T* FindOptionalControl(QWidget* dialog, const QString& name);

    static std::string DialogName(const QWidget* dialog);
    [[noreturn]] static void WrongKind(const QWidget* dialog, const QWidget* control, const char* expected);
};

// The base of all page-part packages; a plain one stands for a part without controls.
class TPartUIPackage : public TUIPackage {
public:
    void BindControls(QWidget*) override {}
};

// The package as the class a controller needs; another class fails with
// "Cast Error: TPartUIPackage to <class>, Real type: <class>".
template <class T>
T& PackageAs(TPartUIPackage* package);

// The part packages of one conversion type, in their fixed order.
class TConvertUIPackage : public TUIPackage {
public:
    enum TPart { SourceSet, DestSet, ItemMap, FieldMap, Preview, RowsSelect, Execute, Misc, PartCount };

    void SetPart(TPart part, std::unique_ptr<TPartUIPackage> package);
    // Null until set.
    TPartUIPackage* Part(TPart part) const { return Parts[part].get(); }

    // Binds every part that is set to the one dialog, in the fixed order.
    void BindControls(QWidget* dialog) override;

private:
    std::array<std::unique_ptr<TPartUIPackage>, PartCount> Parts;
};

// For the conversion type whose source and destination are both sets.
class TBatchConvertUIPackage : public TConvertUIPackage {};

// ---- templates

template <class T>
T* TUIPackage::FindOptionalControl(QWidget* dialog, const QString& name)
{
    QWidget* control = LookUpControl(dialog, name);
    if (!control)
        return nullptr;
    T* typed = qobject_cast<T*>(control);
    if (!typed)
        WrongKind(dialog, control, T::staticMetaObject.className());
    return typed;
}

template <class T>
T* TUIPackage::FindControl(QWidget* dialog, const QString& name)
{
    T* control = FindOptionalControl<T>(dialog, name);
    if (!control)
        throw Exception("Can not find '" + name.toStdString() + "' in '" + DialogName(dialog) + "'");
    return control;
}

template <class T>
T& PackageAs(TPartUIPackage* package)
{
    if (auto* typed = dynamic_cast<T*>(package))
        return *typed;
    throw Exception("Cast Error: TPartUIPackage to " + ClassNameOf(typeid(T).name()) +
                    ", Real type: " + (package ? package->ClassName() : std::string("nil")));
}

} // namespace tarnwick
