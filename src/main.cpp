/*
 * Calls InstallWindowRun before TTarnwick::Main, whose result becomes the exit status.
 */
#include "app/Tarnwick.h"
#include "ui/WindowRun.h"

int main(int argc, char** argv)
{
    tarnwick::InstallWindowRun();
    return tarnwick::TTarnwick::Main(argc, argv);
}
