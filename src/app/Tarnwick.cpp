#include "app/Tarnwick.h"

#include <cstdio>

namespace tarnwick {

int TTarnwick::Main(int argc, char** /*argv*/)
{
    if (argc <= 1) {
        std::puts("the window is not built yet");
        return 0;
    }
    std::puts("usage: tarnwick session=FILE.jif|FILE.jin [logfile=FILE] [server=HOST port=N database=DB username=USER]");
    return 0;
}

} // namespace tarnwick
