#pragma once

#include <QString>

// One leg of a service provider's itinerary.
class TPnrSegment
{
public:
    qint32 SegmentNo = 0;
    double StartDateTime = 0; // day number with time
    QString StartCityCode;
    QString StartCityName;
    double EndDateTime = 0;
    QString EndCityCode;
    QString EndCityName;
    QString AirFlightNumber;
    QString AirIsConnection;
    QString AirClass;
    QString Description;
};
