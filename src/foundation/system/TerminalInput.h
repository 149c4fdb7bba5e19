#pragma once

#include <QString>

// Questions asked on the terminal by the programs that make a new database.
namespace TerminalInput {

// Prompt on stderr, then one line from stdin without echo when stdin is a terminal.
QString ReadHiddenLine(const char *Prompt);

// A new password typed twice, up to three tries; empty when none was given.
QString AskNewPassword(const char *Prompt);

} // namespace TerminalInput
