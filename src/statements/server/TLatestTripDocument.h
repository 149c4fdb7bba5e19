#pragma once

#include <QString>

// Only the latest live document of a trip counts on the flight and city-pair
// reports: an exchanged, reissued or rebooked document drops out once a
// newer one exists. Every sub-select keeps to the session's agency.
class TLatestTripDocument
{
public:
    // The condition on booking alias B of invoice alias I; it binds :AgencyNo.
    static QString Condition();
};
