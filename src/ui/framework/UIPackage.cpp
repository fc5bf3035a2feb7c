/*
 * Looks controls up by name on a dialog and words the errors for missing or wrongly typed
 * controls. Also keeps a conversion's part packages in an array indexed by part and binds them in
 * that order.
 */
#include "ui/framework/UIPackage.h"

namespace tarnwick {

QWidget* TUIPackage::LookUpControl(QWidget* dialog, const QString& name)
{
    if (!dialog)
        return nullptr;
    // Depth-first in creation order, so the first of two equal names wins.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // The match ignores case, so "GRDTABLES" finds a control named "grdTables".
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

std::string TUIPackage::DialogName(const QWidget* dialog)
{
    if (!dialog)
        return {};
    const QString name = dialog->objectName();
    return name.isEmpty() ? dialog->metaObject()->className() : name.toStdString();
}

void TUIPackage::WrongKind(const QWidget* dialog, const QWidget* control, const char* expected)
{
    throw Exception("Control '" + control->objectName().toStdString() + "' in '" + DialogName(dialog) + "' is a " +
                    control->metaObject()->className() + ", not a " + expected);
}

void TConvertUIPackage::SetPart(TPart part, std::unique_ptr<TPartUIPackage> package)
{
    // Setting a part again destroys the package stored there before.
    Parts[part] = std::move(package);
}

void TConvertUIPackage::BindControls(QWidget* dialog)
{
    for (const auto& part : Parts) {
        // Unset parts are skipped, so a conversion without, say, a preview still binds.
        if (part)
            part->BindControls(dialog);
    }
}

} // namespace tarnwick
