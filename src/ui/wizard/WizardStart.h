#pragma once
// Starting the import wizards from the main window: a new 1-to-1 job (after
// "Select Convert Type"), a new N-to-1 job, or a saved ".jif" or ".jin"
// session opened at its summary. The
// wizard lives on by itself and is gone once its steps have closed.
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace tarnwick {

class TConvertWizard;
class TDBSchemaSource;

using TViewTable = std::function<void(const std::string& schema, const std::string& table)>;

// Asks where the file comes from, then shows the wizard. `started` (may be
// empty) gets the wizard once it is shown.
void StartImport1To1(QWidget* parent, TDBSchemaSource* dest, TViewTable view,
                     std::function<void(TConvertWizard*)> started = {});

// Shows a new N-to-1 wizard (all matching files of a folder into one table).
TConvertWizard* StartImportNTo1(QWidget* parent, TDBSchemaSource* dest, TViewTable view);

// Opens a saved 1-to-1 session at its summary; an empty name asks for the file.
// Returns the wizard, or null when nothing was opened (the failure was shown).
TConvertWizard* OpenSession1To1(QWidget* parent, TDBSchemaSource* dest, TViewTable view, QString fileName = {});
// The same for a saved N-to-1 session (".jin").
TConvertWizard* OpenSessionNTo1(QWidget* parent, TDBSchemaSource* dest, TViewTable view, QString fileName = {});

} // namespace tarnwick
