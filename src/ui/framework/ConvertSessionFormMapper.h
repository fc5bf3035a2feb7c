#pragma once
// Loads, saves and validates all the controllers of a session at once.
#include <vector>

namespace tarnwick {

class TDataConvertController;

class TConvertSessionFormMapper {
public:
    // The mapper does not own the controllers.
    void AddController(TDataConvertController* controller) { Controllers.push_back(controller); }

    void LoadSessionOptions();
    void SaveSessionOptions();
    // Stops at the first controller that is not valid.
    bool ValidatePages();

private:
    std::vector<TDataConvertController*> Controllers;
};

} // namespace tarnwick
