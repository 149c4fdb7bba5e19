#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

struct TCCGatewaySettings;

// A gateway failure that must end a charge run (SOAP fault, refused
// connection); a plain decline is a result, not an exception.
VESKO_EXCEPTION(ECCGatewayException, Exception);

// One card processor's gateway for a charge run. A run makes one object per
// processor type it meets and keeps it to the end (NTC counts its approved
// charges for the closing settlement).
class TCCChargeGateway
{
public:
    enum TProcessorType {
        ptNone = 0, ptEcho = 1, ptTicketMaster = 2, ptPRI = 3, ptPinnacle = 4,
        ptCardServicesIntl = 5, ptPinnaclePPS = 6, ptNTC = 7, ptCaledon = 8
    };
    static constexpr int UATPCardType = 5;

    // The values of one card payment. Amount is signed cents: below 0 is a refund.
    struct TCharge
    {
        int CardType = 9;          // 0 AX .. 5 UA, 9 OT
        QString CCCode;            // "AX", "VI", ...
        QString CardNumber;        // digits only
        QString ExpDate;           // MMYY
        qint64 Amount = 0;
        QString Name, Address1, Address2, City, State, ZipCode;
        QString InvoiceRef;
        QString Username, Password;   // the processor's, deciphered
        QString ProcessorURL;         // TicketMaster and Caledon: from the processor setup
        int TimeOut = 0;              // seconds; 0 = 15
        QDate PaymentDate;
        // Airline data (Caledon)
        QString PassengerName, TicketNo, VendorName, Itinerary, FlownCarrier, PNRLocator;
        QDate DepartDate;
    };
    struct TResult
    {
        bool Approved = false;
        QString Message;           // the authorization code, or the error text
    };

    explicit TCCChargeGateway(const TCCGatewaySettings &settings);
    virtual ~TCCChargeGateway();
    TCCChargeGateway(const TCCChargeGateway &) = delete;
    TCCChargeGateway &operator=(const TCCChargeGateway &) = delete;

    // The processor type name ("NTC", "Pinnacle", ...), as the change log writes it.
    virtual QString ProcessorName() const = 0;
    // Declines come back as results; ECCGatewayException ends the run. The
    // texts that come back (and the exception's) never hold the card number,
    // password, terminal number or keys, whatever the gateway echoes.
    TResult Charge(const TCharge &charge);
    // Whether Settle must be called after the run (NTC after an approved charge).
    virtual bool NeedsSettle() const { return false; }
    // Sent once after the run; a decline here leaves the approved charges approved.
    TResult Settle();

    // Called on the calling thread about every 100 ms while a request is out
    // (the window keeps painting and its Cancel button answering); the
    // request itself then runs on a short-lived thread of its own. Unset:
    // the call simply blocks until the answer or the time-out.
    void SetWaitCallback(std::function<void()> callback) { m_wait = std::move(callback); }

    static QString ProcessorTypeName(int processorType);
    // The gateway for a processor type; null for types that are not charged
    // (0, 1 Echo, above 8).
    static std::unique_ptr<TCCChargeGateway> Create(int processorType, const TCCGatewaySettings &settings);

    // Signed currency units in their shortest form, always with ".": 12, -12.5, 0.05.
    static QString AmountText(qint64 cents);
    // A form value: percent-encoded, blanks as "+".
    static QString Encode(const QString &value);
    // "https://host" of a URL: the text up to the first "/" after "://".
    static QString SchemeAndHost(const QString &url);
    static bool IsHttps(const QString &url);

protected:
    virtual TResult DoCharge(const TCharge &charge) = 0;
    virtual TResult DoSettle() { return {true, {}}; }
    // A text from the gateway without the secrets of this run's requests.
    QString Scrub(const QString &text) const;
    void AddSecret(const QString &secret);

    struct THttpAnswer
    {
        bool Arrived = false;   // a response came within the time-out
        int Status = 0;
        QByteArray ContentType;
        QByteArray Body;
        QString Error;          // transport error text when it did not arrive
    };

    const TCCGatewaySettings &Settings() const { return *m_settings; }
    // Declined "Gateway Setting Not Specified: <name>" when value is empty.
    static bool MissingSetting(const QString &value, const QString &name, TResult &result);
    // One request, a POST when body is not empty; https only, the whole
    // exchange within timeOut seconds (15 when 0).
    THttpAnswer SendRequest(const QString &url, const QByteArray &body, const QList<QByteArray> &headers,
                            int timeOut) const;

private:
    template <typename F> TResult Scrubbed(F call);

    std::unique_ptr<TCCGatewaySettings> m_settings;
    QStringList m_secrets;
    QString m_cardNumber;
    std::function<void()> m_wait;
};
