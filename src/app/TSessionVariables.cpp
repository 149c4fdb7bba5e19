/*
 * Holds the process's single session record, created on first use.
 */
#include "app/TSessionVariables.h"

TSessionVariables &TSessionVariables::Current()
{
    static TSessionVariables values;
    return values;
}
