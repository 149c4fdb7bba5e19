#pragma once

#include <QString>

// Access codes that guard rare, far-reaching actions: settings of this computer under
// "\Software\vesko\access" (system scope), read each time they are needed.
namespace SystemAccessCodes
{
// "MultipleBalanceSheets": switching the agency's multiple-balance-sheet mode. No built-in
// value: empty while unset.
QString MultipleBalanceSheets();
// "EncryptionKeyDisplay": releasing the card-data key to the database administrator.
// No built-in value: empty while unset, and nothing is released.
QString EncryptionKeyDisplay();
} // namespace SystemAccessCodes
