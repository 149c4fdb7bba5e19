#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrPassenger.h"

class TPnrPassengerList : public TPnrOwningList<TPnrPassenger>
{
public:
    // GetNameNumber of the first passenger whose "LastName FirstName" equals
    // PassengerName, case ignored; empty when none does.
    QString GetNameNumberOfPassenger(const QString &PassengerName) const;
};
