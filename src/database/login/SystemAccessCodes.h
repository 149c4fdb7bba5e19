#pragma once

#include <QString>

// Access codes that guard rare, far-reaching actions: settings of this computer under
// "\Software\vesko\access" (system scope), read each time they are needed.
namespace SystemAccessCodes
{
// "MultipleBalanceSheets": switching the agency's multiple-balance-sheet mode. No built-in
// value: empty while unset.
QString MultipleBalanceSheets();
// "EncryptionKeyDisplay": releasing the card-data key to a Manager or Admin; the
// program's long-standing code while unset.
QString EncryptionKeyDisplay();
} // namespace SystemAccessCodes
