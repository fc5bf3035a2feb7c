#pragma once
// Entry point of the program. (Placeholder until the application object chain lands.)

namespace tarnwick {

class TTarnwick {
public:
    // Builds the single instance, runs it and returns the process exit code.
    static int Main(int argc, char** argv);
};

} // namespace tarnwick
