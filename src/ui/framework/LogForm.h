#pragma once
// The "Log" window: the in-memory debug log of the run, newest lines at the end.
#include <QDialog>

#include <memory>

namespace Ui {
class LogForm;
}

namespace tarnwick {

class TLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    // Reads the debug log again and scrolls to its end.
    void Refresh();

private:
    std::unique_ptr<Ui::LogForm> Form;
};

} // namespace tarnwick
