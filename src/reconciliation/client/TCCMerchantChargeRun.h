#pragma once

#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class TCCChargeGateway;
class TDMLocalCCMerchantRec;
class TDMLocalCCProcessor;

// Charges card-merchant items through their processors' gateways, one item
// at a time, for the card-merchant window. Each charge is begun on the
// server before the gateway is called and its result recorded there for
// that payment alone, so a run cut off anywhere never charges a card twice
// and never saves the user's unconfirmed marks.
class TCCMerchantChargeRun
{
public:
    TCCMerchantChargeRun(TDMLocalCCMerchantRec &Items, const TCCGatewaySettings &Settings);
    ~TCCMerchantChargeRun();
    TCCMerchantChargeRun(const TCCMerchantChargeRun &) = delete;
    TCCMerchantChargeRun &operator=(const TCCMerchantChargeRun &) = delete;

    // The date an approved item is cleared on.
    QDateTime DateCleared;
    // Shown before each item is sent: masked number, name, address line 1, cents.
    std::function<void(const QString &Masked, const QString &Name, const QString &Address, qint64 Amount)> OnStatus;
    // Called about every 100 ms while a gateway waits for its answer.
    std::function<void()> OnWait;
    // Asked for an item sent before whose outcome never came back: true only
    // when the user is sure it was not charged. Unset: such items are left alone.
    std::function<bool(const QString &Masked, qint64 Amount)> ConfirmResend;

    // Charges the current row of the items when it is an uncleared item with
    // an amount and a processor that charges; true when a result was
    // recorded. Items skipped: cleared, zero, changed by hand and not yet
    // saved, Echo and unknown processors, and unconfirmed re-sends. A
    // request that got no answer ("Timeout") may still have been charged: no
    // result is recorded, the attempt stays open and the row shows it.
    // ECCGatewayException (and any other failure) ends the run.
    bool ChargeItem();
    // Records the result of the current row's charge and shows it in the row
    // as saved: approved items cleared on DateCleared, declined ones rejected.
    void RecordChargeResult(bool Approved, const QString &Message);
    // Items left alone because the user had changed them and not saved yet.
    int SkippedUnsaved = 0;
    // Settles the gateways that need it (NTC after an approval); empty when
    // all went through, else "NTC Settlement Failed: " and the reason.
    QString Finish();

private:
    TCCChargeGateway *Gateway(int ProcessorType);
    void Credentials(qint32 Bank, qint32 ProcessorType, qint32 Branch, QString &User, QString &Password);

    TDMLocalCCMerchantRec &m_items;
    TCCGatewaySettings m_settings;
    std::map<int, std::unique_ptr<TCCChargeGateway>> m_gateways;
    std::unique_ptr<TDMLocalCCProcessor> m_processors;
    QString m_processorName;
};
