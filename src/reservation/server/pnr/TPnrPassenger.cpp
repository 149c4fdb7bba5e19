/*
 * Joins a passenger's two stored numbers into one dotted name reference.
 */
#include "reservation/server/pnr/TPnrPassenger.h"

QString TPnrPassenger::GetNameNumber() const
{
    return QString::number(FNameNo) + u'.' + QString::number(LNameNo);
}
