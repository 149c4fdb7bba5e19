#pragma once

// Sends the SQL layer's statement lines to the debug log, card numbers masked.
namespace SqlLogSink
{
// Installs the sink, replacing any other; calling it again is harmless.
void Install();
} // namespace SqlLogSink
