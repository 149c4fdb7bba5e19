#include "support/TestGroupRegistry.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, TestGroupRegistry::TRun> &Programs()
{
    static std::map<std::string, TestGroupRegistry::TRun> programs;
    return programs;
}

std::string BaseName(const char *Path)
{
    const char *slash = std::strrchr(Path, '/');
    return slash ? slash + 1 : Path;
}

} // namespace

bool TestGroupRegistry::Add(const char *Name, TRun Run)
{
    return Programs().emplace(Name, Run).second;
}

int TestGroupRegistry::Main(int argc, char *argv[])
{
    const auto &programs = Programs();
    std::string name = argc > 0 ? BaseName(argv[0]) : std::string();
    auto it = programs.find(name);
    if (it == programs.end() && argc > 1 && programs.count(argv[1])) {
        // Started by the executable's own name: the program is the first argument.
        name = argv[1];
        it = programs.find(name);
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (it == programs.end()) {
        std::fprintf(stderr, "Which test program? Start this executable by one of these names (the build links "
                             "them beside each test's folder), or give the name as the first argument:\n");
        for (const auto &entry : programs)
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    // As when the program was an executable of its own: settings and data
    // folders are named after it.
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    return it->second(argc, argv);
}
