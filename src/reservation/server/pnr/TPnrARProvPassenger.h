#pragma once

#include <QString>

// A passenger of one service provider, with seat and fare.
class TPnrARProvPassenger
{
public:
    qint32 LNameNo = 0;
    qint32 FNameNo = 0;
    QString LName;
    QString FName;
    QString SeatNo;
    QString SeatType;
    QString SegmentInfo;
    QString FareBasis;
    qint32 SegFare = 0; // cents
    QString ClassOfService;
    QString ClassCode;
    QString Status;
};
