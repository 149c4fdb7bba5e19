#pragma once

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include <QDomElement>
#include <QList>
#include <QString>

#include <memory>

class TClock;
class TPnrRescard;
class TPnrReservation;
class TPnrProvider;
class TPnrPassenger;
class TPnrPassengerList;
class TPnrResPassengerAmount;

// Reads a Parlo GetReservation response (root "GetReservationRS") into a
// reservation card. One object parses one segment, or runs the pass over the
// accounting lines; the subclasses are the segment kinds.
//
// Everything a conversion decides by (tax codes, country, invoice flag,
// record date) travels with the call in TCallSettings, so conversions on
// several threads at once never see each other's codes.
class TParloGetReservation
{
public:
    // The settings of one conversion call, shared by its parser objects.
    struct TCallSettings
    {
        explicit TCallSettings(const TClock *Clock) : Routines(Clock) {}
        // The web-services parser's routines, holding the call's tax codes
        // and the clock for dates written without a year.
        TParsePNRFuncs Routines;
        bool DefaultInvOutOfQMP = false;
        double RecordDate = 0;
    };

    // The amounts of one accounting line, read once.
    struct TLineAmounts
    {
        bool HasCommission = false;
        qint64 Commission = 0;
        qint32 CommissionRate = 0;
        qint64 Base = 0;
        qint64 TaxAmount = 0;
        qint64 GST = 0;
        qint64 Tax1 = 0, Tax2 = 0, Tax3 = 0, Tax4 = 0;
        // The tax an entry holds: the buckets' sum, or the tax amount when
        // they hold nothing (the tax went to GST).
        qint64 EntryTax() const;
    };

    TParloGetReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);
    virtual ~TParloGetReservation();
    TParloGetReservation(const TParloGetReservation &) = delete;
    TParloGetReservation &operator=(const TParloGetReservation &) = delete;

    // Fills Rescard from ItinXML; true. An empty text leaves the card as it
    // is. Failures are logged as "TParloGetReservation.ParseGetReservationXML
    // Error: <message>" and raised; the card keeps what was added before.
    // A type declaration, nesting too deep or an oversized text is refused.
    // Clock: the current year of dates without one (null: the system clock).
    static bool ParseGetReservationXML(const QString &ItinXML, const QString &Tax1Code, const QString &Tax2Code,
                                       const QString &Tax3Code, const QString &Tax4Code, const QString &GSTCode,
                                       qint16 CountryCode, bool DefaultInvOutOfQMP, TPnrRescard &Rescard,
                                       const TClock *Clock = nullptr);

    // The virtual operations, in slot order.
    virtual void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                            TPnrPassengerList &Passengers);
    virtual QString GetVendorCode();
    virtual QString GetConfirmationNumber();
    virtual void SetReservationFareTaxesCommission();
    // The common build: one reservation with one provider.
    virtual void ParseReservation();

    // Element reading. An absent node reads as empty.
    static QString GetNodeText(const QDomNode &Node, const QString &Path);
    // A missing attribute of a present element is logged and read as empty.
    static QString GetAttributeValue(const QDomNode &Node, const QString &Name);
    static QList<QDomElement> SelectList(const QDomNode &Node, const QString &Path);

    static qint32 IntOrZero(const QString &S);
    // "a.b" gives FNameNo a and LNameNo b; without a point the whole text is
    // the first number.
    static void SplitNameReference(const QString &S, qint32 &FNameNo, qint32 &LNameNo);
    // Date and time of "yyyy-mm-ddThh:nn" or "mm-ddThh:nn" (current year) as
    // a day number; 0 for an empty text. A text without a valid date raises.
    double ParseDateTime(const QString &S) const;
    // Passenger type word of a "passengerType" code.
    static QString PassengerTypeWord(const QString &Code);
    // Target, then CR LF, then Prefix and Text; nothing for an empty Text.
    static void AppendRemark(QString &Target, const QString &Text, const QString &Prefix = QString());

    // Parts of the call, set by the classification.
    TPnrRescard *Rescard = nullptr;
    TPnrReservation *Reservation = nullptr;
    TPnrProvider *Provider = nullptr;
    QDomElement ReservationNode;
    QDomElement GeneralNode;
    QDomElement PriceQuoteInfo;
    QDomElement Segment;
    QDomElement LinkedAccountingLine;
    int ResType = 0;

protected:
    const TCallSettings &Settings;
    // Node paths and names are Latin-1 literals.
    static QString Str(const char *S) { return QString::fromLatin1(S); }
    const TParsePNRFuncs &Routines() const { return Settings.Routines; }

    // Passengers and their amounts.
    void AddOnePassenger(TPnrProvider &ForProvider, const QString &NameText);
    void AddAllPassengers(TPnrProvider &ForProvider);
    static void AddProviderPassenger(TPnrProvider &ForProvider, qint32 LNameNo, qint32 FNameNo,
                                     const QString &SeatNo, const QString &FareBasis);
    void AddAllProviderPassengers(TPnrProvider &ForProvider) const;
    // A new per-passenger amount of Target for Passenger.
    static TPnrResPassengerAmount &AddPassengerAmount(TPnrReservation &Target, const TPnrPassenger &Passenger);
    TPnrPassenger *FindPassenger(qint32 FNameNo, qint32 LNameNo) const;
    static QString SeatOf(const QDomNode &Node, qint32 LNameNo, qint32 FNameNo);
    static void AssignSeats(TPnrProvider &ForProvider, const QDomNode &Node, const QString &FareBasis);
    void AddSegmentRemarks(TPnrProvider &ForProvider, const QString &Sequence) const;
    static void AddProviderSegment(TPnrProvider &ForProvider);
    // Number of distinct name references among the per-passenger amounts.
    static qint32 DistinctPassengers(const TPnrReservation &Target);
    void SetStatus(TPnrReservation &Target, const QString &Code) const;
    // The fields every new reservation of this parser gets.
    void InitReservation(TPnrReservation &Target, int Type) const;

    // Accounting lines.
    TLineAmounts ReadLineAmounts(const QDomElement &Line) const;
    static void LineNameReference(const QDomElement &Line, qint32 &FNameNo, qint32 &LNameNo);
    static void SetEntryFromLine(TPnrResPassengerAmount &Entry, const TLineAmounts &Line);
    static void AddLineToEntry(TPnrResPassengerAmount &Entry, const TLineAmounts &Line);
    static void AddLineToTotals(TPnrReservation &Target, const TLineAmounts &Line);
    // Base, Tax (as given), GST and the four buckets of the line onto the totals.
    static void AddAmountsToTotals(TPnrReservation &Target, const TLineAmounts &Line, qint64 Tax);
    QList<QDomElement> AccountingLines() const;

private:
    static std::unique_ptr<TParloGetReservation> Classify(const TCallSettings &Settings, TPnrRescard &Card,
                                                          const QDomElement &ReservationNode,
                                                          const QDomElement &PriceQuoteInfo,
                                                          const QDomElement &Segment);
    void ReadPassengers();
    void ParseAccountingLines();
    void ApplyLineToPassenger(TPnrReservation &Air, const QDomElement &Line, const TLineAmounts &Amounts);
};
