#pragma once

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>

class TClock;
class TPnrRescard;
class TPnrReservation;
class TPnrProvider;
class TPnrSegment;
class TPnrPassenger;
class TPnrPassengerList;
class TPnrResPassengerAmount;

// Reads a Parlo web-services itinerary response (a document whose root has a
// TravelItinerary child) into a reservation card. One object serves one call
// at a time: the document and the call state belong to the call in progress
// and nothing is kept between calls.
//
// The five hooks are for a caller that needs to refuse reservations or supply
// passenger numbers, invoice flags, city names and phone formats; the base
// class accepts everything and supplies nothing.
//
// Amounts are whole cents, rates hundredths of a percent. The "current year"
// of dates written without one is the year of the clock given at creation.
class TParsePNRFuncs
{
public:
    // Where a tax of a given code goes.
    enum class TTaxSlot { GST, Tax1, Tax2, Tax3, Tax4 };

    // Clock: the source of the current year; null is the system clock. Not
    // owned; it must outlive the parser.
    explicit TParsePNRFuncs(const TClock *Clock = nullptr);
    virtual ~TParsePNRFuncs();
    TParsePNRFuncs(const TParsePNRFuncs &) = delete;
    TParsePNRFuncs &operator=(const TParsePNRFuncs &) = delete;

    // Fills Rescard (empty, owned by the caller) from ItinXML. False when
    // AcceptReservation refused a reservation; the card then holds what was
    // parsed up to there. Any other failure is logged as
    // "ParseParloWebServicesXml Error: <message>" and raised as Exception;
    // the card keeps what was parsed. A document with a type declaration,
    // nested too deep or too large is refused before anything is read.
    bool ParseParloWebServicesXml(const QString &ItinXML, const QString &Tax1Code, const QString &Tax2Code,
                                  const QString &Tax3Code, const QString &Tax4Code, const QString &GSTCode,
                                  qint16 CountryCode, TPnrRescard &Rescard);

    // Hooks.
    virtual bool AcceptReservation(TPnrReservation &Reservation, TPnrProvider *Provider);
    virtual qint32 GetPassengerNo(const TPnrPassenger &Passenger);
    virtual QString GetInvoiceOutsideQMP();
    virtual QString GetCityName(const QString &CityCode);
    virtual QString FormatPhone(const QString &Phone, const TPnrProvider &Provider);

    // Node access. A missing attribute on a present element is logged and
    // read as empty; an absent node gives empty without a log line.
    static QString GetAttributeValue(const QDomNode &Node, const QString &AttName);
    static QString GetNodeText(const QDomNode &Node, const QString &Path);

    // Numbers. StrToIntOrZero raises "'<S>' is not a valid integer value" for
    // a text that is not a 32-bit integer; the cents readers give 0 instead.
    static qint32 StrToIntOrZero(const QString &S);
    // "12.34" 1234, "12" 1200; the first "." is dropped, so "12.5" is 125.
    static qint64 AmountToCents(const QString &S);
    // Digits only; "00" appended when there is no "."; "1,234.50" 123450.
    static qint64 AmountDigitsToCents(const QString &S);
    // "$1,250.50" 125050 (halves to even); "12" stays 12; not above 0 gives 0.
    static qint64 ParseMoney(const QString &S);
    // A percent text as hundredths of a percent: "10" and "10.00" are both
    // 1000; empty or not a number 0.
    static qint32 PercentToRate(const QString &S);

    // Dates and times. ParseDate: "yyyy-mm-dd..." or "mm-dd..." in the
    // current year; null when there is no "-" or the date is invalid.
    QDate ParseDate(const QString &S) const;
    // "yyyy-mm-ddThh:nn...", "mm-ddThh:nn", "hh:nn"; null otherwise.
    static QTime ParseTime(const QString &S);
    // The provider's StartDate/EndDate from the departure and arrival texts
    // (see the day-of-week search), then StartTime/EndTime become full
    // date-times on those dates.
    void SetProviderDates(const QString &DayOfWeekInd, const QString &DepartureText, const QString &ArrivalText,
                          TPnrProvider &Provider) const;
    // The same on a segment's start and end date-times, without the times.
    void SetSegmentDates(const QString &DayOfWeekInd, const QString &DepartureText, const QString &ArrivalText,
                         TPnrSegment &Segment) const;
    int CurrentYear() const;

    // Code tables.
    static QString StatusWord(const QString &Code);
    static QString StatusDescription(const QString &Code);
    static QString PassengerTypeName(const QString &Code);
    static QString ClassOfServiceName(const QString &Code);
    static QString MealText(const QString &Code);
    static QString SeatTypeText(const QString &Code);
    // Category and description from a hotel room type or a car type code.
    static void SetRoomType(const QString &Code, TPnrProvider &Provider);
    static void SetCarType(const QString &Code, TPnrProvider &Provider);

    // Names.
    static QString CapitalizeWords(const QString &S);
    static QString CapitalizeName(const QString &S);
    static QString StripNameTitle(const QString &S);

    // The tax slot of TaxCode by the codes of the call (see SetTaxCodes).
    TTaxSlot AssignTaxByCode(const QString &TaxCode) const;
    // The codes AssignTaxByCode decides by; CountryCode 1 turns GST off.
    void SetTaxCodes(const QString &Tax1Code, const QString &Tax2Code, const QString &Tax3Code,
                     const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode);

    // Appends Text to Field with the written-out "\r\n" between two texts.
    static void AppendRemark(QString &Field, const QString &Text);

    // The base amount of a car from its rate text and rental days.
    static void CarRateToBase(const QString &RateText, TPnrReservation &Reservation, const TPnrProvider &Provider);
    // The provider's one segment, spanning its start and end.
    static void AddProviderSegment(TPnrProvider &Provider);

protected:
    // Sections, in the order of the walk; false when a reservation was refused.
    bool ParseAirSegments();
    bool ParseHotels(const QList<QDomElement> &Nodes);
    bool ParseVehicles(const QList<QDomElement> &Nodes);
    bool ParseCruises(const QList<QDomElement> &Nodes);
    bool ParseInsurance(const QList<QDomElement> &Nodes);
    bool ParseMiscSegments(const QList<QDomElement> &Nodes);
    bool ParseRail(const QList<QDomElement> &Nodes);
    bool ParseTours(const QList<QDomElement> &Nodes);
    bool ParseAirTaxis(const QList<QDomElement> &Nodes);
    bool ParseAccountingLines();

private:
    struct TAirState;
    struct TLineValues;

    void ParsePassengers();
    void ParseNameNumber(const QString &NameNumber, qint32 &FNameNo, qint32 &LNameNo) const;
    // The fields every section sets on a new reservation (record locator,
    // date, type, invoice flag, source).
    void InitReservation(TPnrReservation &Reservation, int ResType);
    // A new reservation of ResType appended to the card, with one provider.
    TPnrReservation &AddItemReservation(int ResType);
    void SetStatusFromWord(TPnrReservation &Reservation, const QString &Code);
    // AddItemReservation with the item's status code kept as read and its
    // status word and remark.
    TPnrReservation &AddStatusItem(const QDomElement &Item, int ResType);
    // The last steps of an item: asks AcceptReservation, then adds the
    // provider's segment and the passenger entries; false when refused.
    bool FinishItem(const QDomElement &Item, TPnrReservation &Reservation, TPnrProvider &Provider);
    void AddReserveUnderNameAmounts(const QDomElement &Item, TPnrReservation &Reservation);
    void AddSegmentFromLocations(TPnrProvider &Provider, const QDomElement &Item) const;
    bool HasAccountingLines() const;
    double ReservationDate() const;

    // Air.
    void FindPricedFare(const QString &Airline, const QString &FlightNumber, const QString &Origin);
    void FindValidatingCarrier(const QString &Airline, const QString &FlightNumber, const QString &Origin);
    bool FindQuotedSegment(const QString &Airline, const QString &FlightNumber, const QString &Origin,
                           QDomElement &Quote, QDomElement &Priced, QDomElement &Segment) const;
    void AddAirPassengerAmounts(TPnrReservation &Reservation, TPnrProvider &Provider, const QList<QDomElement> &Seats,
                                const QString &SegmentNumber);

    // Accounting lines.
    void ReadLineValues(const QDomElement &Line);
    // The amounts of the line being read, as an entry would hold them.
    TPnrResPassengerAmount LineAmounts() const;
    bool AddTicketReservation(TPnrReservation &Reservation, const QString &PersonText, const QString &Ticket);
    void AddAllPassengerAmounts(TPnrReservation &Reservation);
    void SetPassengerAmount(TPnrReservation &Reservation, TPnrResPassengerAmount &Entry, bool AddToTotals);
    void AccumulatePassengerAmount(TPnrReservation &Reservation, TPnrResPassengerAmount &Entry);
    static void AddEntryToTotals(TPnrReservation &Reservation, const TPnrResPassengerAmount &Entry);
    void ApplyLineToReservation(TPnrReservation &Reservation);
    void ApplyLineToPassenger(TPnrReservation &Reservation, const QString &NameNumber);
    void ApplyLine(TPnrReservation &Reservation, const QDomElement &Line, bool AirlineTicket);

    const TClock *m_clock;

    // Call state.
    std::unique_ptr<QDomDocument> XMLDocument;
    TPnrRescard *m_rescard = nullptr;
    QDomElement m_travelItinerary;
    QString m_createDateTime;
    QString m_tax1Code, m_tax2Code, m_tax3Code, m_tax4Code, m_gstCode;
    qint16 m_countryCode = 0;
    std::unique_ptr<TAirState> m_air;
    std::unique_ptr<TLineValues> m_line;
};
