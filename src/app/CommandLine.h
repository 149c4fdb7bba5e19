#pragma once

#include <QList>
#include <QStringList>

#include <optional>

struct TSessionVariables;

// The program's switches. A switch is matched without regard to letter
// case; an argument that matches none is skipped. A switch with a value takes
// the next argument whatever it is, except "-UPDATECHECKURL", which takes
// only one that does not begin with "-". A later switch overwrites an
// earlier one.
namespace CommandLine
{
// What the switches ask of the debug log.
struct TDebugSwitches
{
    bool Enable = false;
    std::optional<int> Priority;
    bool ShowDebug = false;
};

// Args without the program's own name. Empties the credentials, the batch
// values and the batch flags first. Raises "Invalid Integer Format: ..." for a
// "-DEBUGPRIORITY" value beyond 32 bits.
void Read(const QStringList &Args, TSessionVariables &Vars, TDebugSwitches &Debug);

// Whether the arguments ask for one of the unattended modes (which run
// without a display).
bool IsUnattended(const QStringList &Args);

// The command line as it may be logged: Program and the arguments joined by
// blanks, with the value of "-PASSWORD" replaced by "<XXXX>" whole, however
// many words it holds.
QString MaskedText(const QString &Program, const QStringList &Args);
} // namespace CommandLine
