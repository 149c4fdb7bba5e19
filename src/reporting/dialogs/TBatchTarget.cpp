/*
 * Keeps one process-wide pointer to the batch target in use; a target that is destroyed while
 * registered clears it.
 */
#include "reporting/dialogs/TBatchTarget.h"

namespace
{
TBatchTarget *g_current = nullptr;
}

TBatchTarget::~TBatchTarget()
{
    if (g_current == this)
        g_current = nullptr;
}

TBatchTarget *TBatchTarget::Current()
{
    return g_current;
}

void TBatchTarget::SetCurrent(TBatchTarget *Target)
{
    g_current = Target;
}
