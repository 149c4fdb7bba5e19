#pragma once

// The call state the sections of the itinerary parser share.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include <QList>
#include <QPair>
#include <QString>

// What the price quotes say about the flight segment being read; made anew
// for every segment.
struct TParsePNRFuncs::TAirState
{
    QString ValidatingCarrier;
    // Name references (FNameNo, LNameNo) of the passengers the quote prices.
    QList<QPair<qint32, qint32>> SegmentTravelers;
    QString PricedFareBasis;
    qint64 PricedBase = 0;
    qint64 PricedTax = 0;
    QString PricedTaxCode;
};

// The values of the accounting line being read. Every one is read from its
// own line: a line without a commission or a tax of some kind has none,
// whatever the line before had.
struct TParsePNRFuncs::TLineValues
{
    QString FareApplication;
    QString ChargeCategory;
    QString LineAirline;
    QString Ticket;
    qint64 LineBase = 0;
    qint64 LineTax = 0;
    QString LineTaxCode;
    qint64 LineGST = 0;
    qint32 ConjunctedCount = 0;
    bool FromLine = false;
    bool HasCommission = false;
    qint64 LineCommission = 0;
    qint64 Tax1 = 0, Tax2 = 0, Tax3 = 0, Tax4 = 0;
    // The carrier of the last line that went to the air reservations.
    QString TicketAirline;
};

namespace ParsePNRNodes
{
// The attribute Att of the element at Path below Node (Path empty: Node
// itself); empty when there is no such element.
QString AttAt(const QDomNode &Node, const QString &Path, const QString &Att);
// The texts of every node Path selects, joined by the remark separator.
void AppendRemarks(QString &Field, const QDomNode &Node, const QString &Path);
// Whether Path selects a node.
bool Has(const QDomNode &Node, const QString &Path);
} // namespace ParsePNRNodes
