#pragma once

#include <QString>

// A user-defined interface data entry of a card. Neither parser fills the
// card's list and the writer leaves it out.
class TPnrUdid
{
public:
    qint32 UdidNo = 0;
    QString Value;
};
