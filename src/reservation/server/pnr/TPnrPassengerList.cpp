/*
 * Finds a passenger's name reference by searching the list in order for the full name.
 */
#include "reservation/server/pnr/TPnrPassengerList.h"

QString TPnrPassengerList::GetNameNumberOfPassenger(const QString &PassengerName) const
{
    const QString wanted = PassengerName.toUpper();
    for (const auto &p : *this) {
        // FirstName holds no title, so a name given with one does not match.
        if ((p->LastName + u' ' + p->FirstName).toUpper() == wanted)
            return p->GetNameNumber();
    }
    return {};
}
