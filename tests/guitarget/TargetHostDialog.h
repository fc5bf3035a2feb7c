#pragma once
// A dialog with the target step's controls, named as the wizard's step dialog
// names them, so the step's parts can be shown and driven without a wizard.
#include <QDialog>

namespace tarnwick::test {

class TTargetHostDialog : public QDialog {
public:
    TTargetHostDialog();
};

} // namespace tarnwick::test
