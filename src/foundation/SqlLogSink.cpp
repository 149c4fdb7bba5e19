/*
 * Gives the SQL statement log two callbacks: one writes lines to the debug log, one masks card
 * numbers.
 */
#include "foundation/SqlLogSink.h"

#include "foundation/DebugLog.h"
#include "foundation/LogMasking.h"
#include "platform/sql/SqlStatementLog.h"

void SqlLogSink::Install()
{
    SqlStatementLog::SetSink({[](const QString &line, int priority) { DebugLog().AddPriority(line, priority); },
                              [](const QString &text) { return LogMasking::MaskCardNumbers(text); }});
}
