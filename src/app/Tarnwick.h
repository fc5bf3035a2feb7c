#pragma once
// The concrete application object and the program's entry.
#include "app/App.h"

namespace tarnwick {

class TTarnwick : public TCorvand {
public:
    // The single instance, made (and its factories built) on the first call.
    static TTarnwick& Instance();

    // What the entry point does: the start-up registrations, then the instance's
    // Run. Returns the process exit code.
    static int Main(int argc, char** argv);

    std::string ConversionName() const override { return "JsonToPG"; }

protected:
    TTarnwick() = default;
};

// Enters the database-specific classes in the class registry (once per process).
void RegisterStartupClasses();

} // namespace tarnwick
