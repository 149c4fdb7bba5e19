/*
 * Connects the platform's SQL statement log to the debug log through two captureless callbacks,
 * one writing lines, one masking.
 */
#include "foundation/sql/SqlLogSink.h"

#include "foundation/log/DebugLog.h"
#include "foundation/log/LogMasking.h"
#include "platform/sql/SqlStatementLog.h"

void SqlLogSink::Install()
{
    SqlStatementLog::SetSink({[](const QString &line, int priority) { DebugLog().AddPriority(line, priority); },
                              [](const QString &text) { return LogMasking::MaskCardNumbers(text); }});
}
