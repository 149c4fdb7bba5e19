/*
 * Holds the process-wide login function, which is empty until one is assigned.
 */
#include "framework/client/TSecondLogin.h"

TSecondLogin::TLogin &TSecondLogin::Current()
{
    static TLogin login;
    return login;
}
