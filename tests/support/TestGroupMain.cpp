/*
 * Leaves the choice of test program to the registry.
 */
#include "support/TestGroupRegistry.h"

int main(int argc, char *argv[])
{
    return TestGroupRegistry::Main(argc, argv);
}
