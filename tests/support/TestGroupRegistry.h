#pragma once

// The test programs one executable holds, by name. The build links test
// programs that use the same libraries into one executable and makes a link
// by each program's name; the executable runs the program it is started as.
namespace TestGroupRegistry {

using TRun = int (*)(int argc, char *argv[]);

// Called from each program's QTEST_MAIN when the executable starts.
bool Add(const char *Name, TRun Run);

// Runs the program named by the executable's own name, or by the first
// argument; lists the programs when neither names one.
int Main(int argc, char *argv[]);

} // namespace TestGroupRegistry
