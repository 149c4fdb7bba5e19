/*
 * Sends the current card item to its processor's gateway and records the outcome on the server and
 * in the row. ChargeItem first rules out items that must not be sent, then opens the attempt on
 * the server, builds the request, calls the gateway and hands the answer to RecordChargeResult. A
 * timeout takes another path and leaves the item pending, so a later run has to ask before sending
 * it again. Gateways are kept per processor type for the whole run, because Finish settles the
 * same objects that did the charging.
 */
#include "reconciliation/client/TCCMerchantChargeRun.h"

#include "foundation/text/CreditCardFuncs.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"
#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "setup/client/TDMLocalCCProcessor.h"

namespace
{
QString Text(TClientDataSet &Rows, const char *Name)
{
    TField *f = Rows.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : f->AsString().trimmed();
}

// Null reads as 0, so an item without an amount is skipped like a zero one, and a null
// ChargePending means no open attempt.
qint64 Number(TClientDataSet &Rows, const char *Name)
{
    TField *f = Rows.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}
} // namespace

TCCMerchantChargeRun::TCCMerchantChargeRun(TDMLocalCCMerchantRec &Items, const TCCGatewaySettings &Settings)
    : m_items(Items), m_settings(Settings)
{
}

TCCMerchantChargeRun::~TCCMerchantChargeRun() = default;

// A null result is stored too, so an unsupported type is not created again. The map owns the
// gateway. OnWait is handed over only at creation, so it must be set before the first item of a
// type is charged.
TCCChargeGateway *TCCMerchantChargeRun::Gateway(int ProcessorType)
{
    auto it = m_gateways.find(ProcessorType);
    if (it == m_gateways.end()) {
        it = m_gateways.emplace(ProcessorType, TCCChargeGateway::Create(ProcessorType, m_settings)).first;
        if (it->second && OnWait)
            it->second->SetWaitCallback(OnWait);
    }
    return it->second.get();
}

void TCCMerchantChargeRun::Credentials(qint32 Bank, qint32 ProcessorType, qint32 Branch, QString &User,
                                       QString &Password)
{
    // Created at the first lookup and kept, so a run that sends nothing never builds it.
    if (!m_processors)
        m_processors = TDMLocalCCProcessor::Create<TDMLocalCCProcessor>(&m_items.DMAppServerClient());
    m_processors->GetDecyrptedUserNamePassword(Bank, ProcessorType, Branch, User, Password);
    // The processor set up for every branch serves a branch without its own.
    if (User.isEmpty() && Password.isEmpty() && Branch != -1)
        m_processors->GetDecyrptedUserNamePassword(Bank, ProcessorType, -1, User, Password);
}

bool TCCMerchantChargeRun::ChargeItem()
{
    TClientDataSet &rows = *m_items.MainQueryDataset();
    const qint64 amount = Number(rows, "Amount");
    if (!rows.FieldByName(QStringLiteral("DateCleared"))->IsNull() || amount == 0)
        return false;
    // A row marked by hand and not yet saved is the user's to decide first.
    if (rows.UpdateStatus() != usUnmodified) {
        ++SkippedUnsaved;
        return false;
    }
    const int processorType = int(Number(rows, "ccprocessortype_LinkNo"));
    // Looked up before BeginCharge, so no attempt is opened for an item that cannot be sent.
    TCCChargeGateway *gateway = Gateway(processorType);
    if (!gateway)
        return false;
    const qint64 paymentNo = Number(rows, "PaymentNo");
    const QString masked = Text(rows, "CkCCNoMasked");
    bool resend = false;
    // An earlier attempt has no known outcome. Without a confirmed yes the item stays pending and
    // nothing is sent.
    if (Number(rows, "ChargePending") == 1) {
        if (!ConfirmResend || !ConfirmResend(masked, amount))
            return false;
        resend = true;
    }
    // Kept in a member because RecordChargeResult passes it to the server; it must be set before
    // any result of this item is recorded.
    m_processorName = Text(rows, "processortypename");
    if (m_processorName.isEmpty())
        m_processorName = TCCChargeGateway::ProcessorTypeName(processorType);
    if (OnStatus)
        OnStatus(masked, Text(rows, "Name"), Text(rows, "Address1"), amount);

    // The attempt must be open on the server before the gateway is called, so that a run cut off
    // in between leaves a trace. The card text it returns supplies both number and expiry.
    const QString card = m_items.BeginCharge(paymentNo, resend);
    TCCChargeGateway::TCharge charge;
    charge.CardNumber = CreditCardFuncs::ExtractCardDigits(card);
    // Recorded as a decline without calling the gateway, which also closes the attempt just
    // opened.
    if (!CreditCardFuncs::IsValidCardNumber(charge.CardNumber, false)) {
        RecordChargeResult(false, QStringLiteral("Invalid C/C No"));
        return true;
    }
    charge.ExpDate = CreditCardFuncs::ParseCardExpiry(card);
    // A null card type is sent as 9, where Number alone would have turned it into 0.
    charge.CardType = rows.FieldByName(QStringLiteral("CCType_LinkNo"))->IsNull() ? 9 : int(Number(rows, "CCType_LinkNo"));
    charge.CCCode = Text(rows, "CCCode");
    charge.Amount = amount;
    charge.Name = Text(rows, "Name");
    charge.Address1 = Text(rows, "Address1");
    charge.Address2 = Text(rows, "Address2");
    charge.City = Text(rows, "City");
    charge.State = Text(rows, "State");
    charge.ZipCode = Text(rows, "Zip");
    charge.InvoiceRef = QString::number(Number(rows, "veskoreference") != 0 ? paymentNo : Number(rows, "InvoiceNumber"));
    charge.ProcessorURL = Text(rows, "processortypeurl");
    charge.TimeOut = int(Number(rows, "timeout"));
    charge.PaymentDate = rows.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime().date();
    charge.PassengerName = Text(rows, "PassengerName");
    charge.TicketNo = Text(rows, "StartingTicketNo");
    if (charge.TicketNo.isEmpty())
        charge.TicketNo = Text(rows, "TicketConfirmNo");
    charge.VendorName = Text(rows, "VendorName");
    charge.Itinerary = Text(rows, "Itinerary");
    charge.FlownCarrier = Text(rows, "FlownCarrier");
    charge.PNRLocator = Text(rows, "PNRLocator");
    if (!rows.FieldByName(QStringLiteral("DepartDate"))->IsNull())
        charge.DepartDate = rows.FieldByName(QStringLiteral("DepartDate"))->AsDateTime().date();
    Credentials(qint32(Number(rows, "Bank_LinkNo")), processorType, qint32(Number(rows, "Branch_LinkNo")),
                charge.Username, charge.Password);
    const TCCChargeGateway::TResult result = gateway->Charge(charge);
    // Must be tested before the result is recorded: the card may have been charged, and a decline
    // would reset ChargePending to 0 and let the next run send it without asking. The message has
    // to be exactly "Timeout".
    if (!result.Approved && result.Message == QLatin1String("Timeout")) {
        m_items.EditAsSaved([&](TClientDataSet &Row) {
            Row.FieldByName(QStringLiteral("ChargePending"))->SetAsInteger(1);
            Row.FieldByName(QStringLiteral("AuthResultMsg"))->SetAsString(result.Message);
        });
        return true;
    }
    RecordChargeResult(result.Approved, result.Message);
    return true;
}

void TCCMerchantChargeRun::RecordChargeResult(bool Approved, const QString &Message)
{
    TClientDataSet &rows = *m_items.MainQueryDataset();
    const qint64 paymentNo = Number(rows, "PaymentNo");
    // The server is told first, so if that call raises, the row does not show a result that was
    // not recorded. A decline passes a null date.
    const QString masked =
        m_items.RecordChargeResult(paymentNo, Approved, Message, m_processorName, Approved ? DateCleared : QDateTime());
    m_items.EditAsSaved([&](TClientDataSet &Row) {
        Row.FieldByName(QStringLiteral("AuthResult"))->SetAsInteger(Approved ? 1 : 2);
        // The row keeps the first 80 characters of the message, while the server call above gets
        // it whole.
        Row.FieldByName(QStringLiteral("AuthResultMsg"))->SetAsString(Message.left(80));
        Row.FieldByName(QStringLiteral("ChargePending"))->SetAsInteger(0);
        // Both card columns take the masked number the server call returned.
        Row.FieldByName(QStringLiteral("CkCCNo"))->SetAsString(masked);
        Row.FieldByName(QStringLiteral("CkCCNoMasked"))->SetAsString(masked);
        if (Approved)
            Row.FieldByName(QStringLiteral("DateCleared"))->SetAsDateTime(DateCleared);
    });
}

// To be called after the run's last charge. A gateway that reports a failed settlement does not
// stop the others; the failures are joined one to a line.
QString TCCMerchantChargeRun::Finish()
{
    QStringList failures;
    for (auto &[type, gateway] : m_gateways) {
        if (!gateway || !gateway->NeedsSettle())
            continue;
        const TCCChargeGateway::TResult result = gateway->Settle();
        if (!result.Approved)
            failures << gateway->ProcessorName() + QStringLiteral(" Settlement Failed: ") + result.Message;
    }
    return failures.join(QLatin1Char('\n'));
}
