#pragma once

#include <QString>

// A traveller of a reservation card. Plain data: the parser fills it, the
// XML writer reads it.
class TPnrPassenger
{
public:
    qint32 PassNo = 0;
    // The name reference N.M of the reservation system: FNameNo is N, LNameNo is M.
    qint32 LNameNo = 0;
    qint32 FNameNo = 0;
    // 1-based position in the card's passenger list.
    qint32 AbsNameNo = 0;
    QString Name; // LastName/FirstName
    QString LastName;
    QString FirstName; // title removed
    QString MiddleName;
    QString FirstNameTitle;
    QString PassType; // "Adult", "Child" or "Infant"
    QString IsPrimary;
    QString TktAssigned;

    // The name reference rebuilt as "FNameNo.LNameNo" (leading zeros of the
    // source are not kept: 01.02 comes back as 1.2).
    QString GetNameNumber() const;
};
