/*
 * Sends a sale or refund to the PRI web service as one form post and reads the verdict from the
 * XML text it returns. DoCharge checks the host, has FormatNavPost build the real and the masked
 * text, logs the masked one and hands the other to ProcessCharge. GetResponse finds the few
 * elements it needs by plain text search, without an XML parser.
 */
#include "reconciliation/client/gateways/valuepair/TPRICharge.h"

#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/CreditCardFuncs.h"

QString TPRICharge::SaleURL(const QString &host)
{
    return QStringLiteral("https://") + host.trimmed() + QStringLiteral("/creditcard.asmx/CCSale");
}

QString TPRICharge::FormatNavPost(const TCharge &c, QString *LogText)
{
    // The flag serves the log label in DoCharge. Sales and refunds go to the same address, and the
    // post has no field for the kind of transaction, so the amount text is what tells them apart.
    IsRefund = c.Amount < 0;
    const QString merchant = QStringLiteral("MerchantID=") + Encode(c.Username.trimmed().toUpper());
    // Ends with the open CardNumber pair, so that the masked or the full number can be put
    // straight after it.
    const QString head = QStringLiteral("&Amount=") + Encode(AmountText(c.Amount))
                         + QStringLiteral("&TaxIndicator=&SaleTaxAmount=0&PONumber=&CardNumber=");
    // The invoice reference goes out twice, as RefID and as PaymentDesc. The expiry is cut to its
    // first four characters.
    QString tail = QStringLiteral("&CardHolderName=") + Encode(c.Name.trimmed())
                   + QStringLiteral("&Expiration=") + Encode(c.ExpDate.left(4))
                   + QStringLiteral("&CVV2=&RefID=") + Encode(c.InvoiceRef)
                   + QStringLiteral("&Address=") + Encode(c.Address1.trimmed().toUpper())
                   + QStringLiteral("&ZipCode=") + Encode(c.ZipCode)
                   + QStringLiteral("&PaymentDesc=") + Encode(c.InvoiceRef);
    // These pairs are sent with empty values, so the names are present in the post although the
    // charge has nothing to put in them.
    for (const char *name : {"MerchZIP", "MerchCustPNum", "MCC", "InstallmentNum", "InstallmentOf", "POSInd",
                             "POSConditionCode", "EComInd", "AuthCharInd", "CardCertData", "CAVVData", "UserId",
                             "TrackData"})
        tail += QLatin1Char('&') + QLatin1String(name) + QLatin1Char('=');
    if (LogText)
        *LogText = merchant + QStringLiteral("&RegKey=XXXX") + head
                   + Encode(CreditCardFuncs::MaskCardNumber(c.CardNumber)) + tail;
    return merchant + QStringLiteral("&RegKey=") + Encode(c.Password.trimmed().toUpper()) + head
           + Encode(c.CardNumber) + tail;
}

bool TPRICharge::GetResponse(const QString &Body, QString &ErrorCode)
{
    const QString text = CleanRenderedLines(Body);
    // The match is exact, including case. Any other status, or an answer without one, is a
    // refusal.
    if (text.contains(QLatin1String("<Status>Authorized</Status>"))) {
        // ErrorCode has two uses: the authorization code after an approval and the service's
        // message after a refusal.
        ErrorCode = TextBetween(text, QStringLiteral("<AuthCode>"), QStringLiteral("</AuthCode>"));
        return true;
    }
    ErrorCode = TextBetween(text, QStringLiteral("<Message>"), QStringLiteral("</Message>"));
    return false;
}

TCCChargeGateway::TResult TPRICharge::DoCharge(const TCharge &charge)
{
    TResult result;
    if (MissingSetting(Settings().PRIHost, QStringLiteral("PRI Host"), result))
        return result;
    QString logText;
    const QString post = FormatNavPost(charge, &logText);
    // IsRefund is read here, so FormatNavPost has to run first; otherwise the label would describe
    // the previous charge.
    DebugLog().Add((IsRefund ? QStringLiteral("TPRICharge.FormatNavPost Refund: ")
                             : QStringLiteral("TPRICharge.FormatNavPost Sale: "))
                   + logText);
    result.Approved = ProcessCharge(SaleURL(Settings().PRIHost), post, charge.TimeOut, result.Message);
    return result;
}
