#pragma once

#include <QString>

class ESqlError;

// The program's message in place of a database engine's own text about a
// value (too long, out of range, not convertible): the engine's text names
// types, columns and internals a client has no use for and should not see.
namespace EngineErrorTexts
{
// Empty when the error is not about a value or already carries a message of
// the program's.
QString ProgramMessage(const ESqlError &Error);
} // namespace EngineErrorTexts
