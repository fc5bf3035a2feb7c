#include "app/Tarnwick.h"

int main(int argc, char** argv)
{
    return tarnwick::TTarnwick::Main(argc, argv);
}
