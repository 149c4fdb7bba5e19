#pragma once

#include <QStringList>

class TClientDataSet;
class TDataSet;

// Row work both profile client modules do on their datasets the same way;
// field names are found without regard to case, so the first generation's
// "Passenger_LinkNo" and the newer "passenger_LinkNo" are one column here.
namespace ProfileClientRows
{
// Every field of Source's current row that Target also has, nested lists
// and the names in Except (any case) left out; a null clears.
void CopyFields(TDataSet &Source, TDataSet &Target, const QStringList &Except = {});

// The traveler copies at profile level: every row with a traveler number.
void RemoveTravelerCopies(TClientDataSet &Cards, TClientDataSet &Comms);
// For each traveler, a copy of each of its cards and communications at
// profile level with TravelerName set; back on the first traveler after.
void AppendTravelerCopies(TClientDataSet &Travelers, TClientDataSet &TravelerCards, TClientDataSet &TravelerComms,
                          TClientDataSet &Cards, TClientDataSet &Comms);

// The current row becomes the primary one of its communication type; at
// profile level the traveler copies keep their flags.
void SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel);
void SetPrimaryTraveler(TClientDataSet &TravelerCDS);

// Fills the traveler row PassengerNo of To from the same traveler in From
// (another profile's lists), with its cards and communications. False, and
// nothing changed, when From does not hold the traveler or To has no row
// for it.
bool CopyLinkedTraveler(qint64 PassengerNo, TClientDataSet &FromTravelers, TClientDataSet &FromCards,
                        TClientDataSet &FromComms, TClientDataSet &ToTravelers, TClientDataSet &ToCards,
                        TClientDataSet &ToComms);
} // namespace ProfileClientRows
