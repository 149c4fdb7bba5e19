#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// An air segment. Segments validated by one carrier share one reservation,
// each adding a provider (and one more per hidden stop); amounts come from
// the price quote unless the record has accounting lines, which the
// accounting pass applies.
class TAirReservation : public TParloGetReservation
{
public:
    TAirReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservation() override;

private:
    // The Details of the price quote that prices this segment, with the
    // position of its matching SegmentInfo; false when none does.
    bool Prices(const QDomElement &Details, const QDomElement &Air, int &MatchIndex, QString &FareBasis) const;
    void AddHiddenStops(TPnrReservation &R, TPnrProvider &P, const QDomElement &Air);
};
