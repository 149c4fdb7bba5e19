/*
 * Charges a card by posting fixed-width pairs and reads the verdict from a result line inside the
 * returned page. DoCharge takes the address from the charge itself rather than from the gateway
 * settings, logs the masked text and posts the full one. FormatNavPost translates the card code,
 * splits the name and pads the fields; GetResponse cuts the verdict and its code out of the page.
 */
#include "reconciliation/client/gateways/valuepair/TTMCharge.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/CreditCardFuncs.h"

namespace
{
// Fixed width first, then encoded, so the width counts the characters sent.
QString Fixed(const QString &text, int width)
{
    return TCCChargeGateway::Encode(TBaseCCMerchHTTPCharge::PadField(text, width, QLatin1Char('L')));
}
} // namespace

QString TTMCharge::FormatNavPost(const TCharge &c, QString *LogText)
{
    // Three card codes are renamed for this processor; any other code is sent as it came.
    QString mop = c.CCCode;
    if (mop == QLatin1String("AX"))
        mop = QStringLiteral("AMX");
    else if (mop == QLatin1String("VI"))
        mop = QStringLiteral("VISA");
    else if (mop == QLatin1String("DI"))
        mop = QStringLiteral("DS");

    QString lastName = c.Name;
    QString firstName;
    // The name is expected as LAST/FIRST: SMITH/JOHN gives the last name SMITH and the first name
    // JOHN. Without a slash the whole name is the last name and the first name goes out as
    // padding.
    const qsizetype slash = c.Name.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        lastName = c.Name.left(slash);
        firstName = c.Name.mid(slash + 1, 255);
    }
    // An expiry of 1225 becomes 12/25.
    const QString expiry = c.ExpDate.left(2).trimmed() + QLatin1Char('/') + c.ExpDate.mid(2, 2).trimmed();

    const QString head = QStringLiteral("MOP=") + Encode(mop);
    const QString card = QStringLiteral("&CCNum=");
    const QString middle = QStringLiteral("&CCExp=") + Encode(expiry)
                           + QStringLiteral("&Total=") + Encode(AmountText(c.Amount))
                           + QStringLiteral("&AgentCode=") + Encode(c.Username.trimmed().toUpper());
    // The widths are part of the format, so a new field belongs in Fixed as well. The two address
    // lines are joined and upper-cased before they share one field of 20.
    const QString tail = QStringLiteral("&FirstName=") + Fixed(firstName, 15)
                         + QStringLiteral("&LastName=") + Fixed(lastName, 15)
                         + QStringLiteral("&City=") + Fixed(c.City, 13)
                         + QStringLiteral("&State=") + Fixed(c.State, 2)
                         + QStringLiteral("&Address=")
                         + Fixed((c.Address1.trimmed() + QLatin1Char(' ') + c.Address2.trimmed()).toUpper(), 20)
                         + QStringLiteral("&ZipCode=") + Fixed(c.ZipCode.left(9), 9)
                         + QStringLiteral("&InvoiceNum=") + Fixed(c.InvoiceRef, 9);
    if (LogText)
        *LogText = head + card + Encode(CreditCardFuncs::MaskCardNumber(c.CardNumber)) + middle
                   + QStringLiteral("&Password=XXXX") + tail;
    // The real card number and password are padded like the other fields, while the log text
    // carries the masked number without padding.
    return head + card + Fixed(c.CardNumber, 16) + middle + QStringLiteral("&Password=")
           + Fixed(c.Password.toUpper(), 12) + tail;
}

bool TTMCharge::GetResponse(const QString &Body, QString &ErrorCode)
{
    // The verdict follows this marker as colon-separated fields, ended by the next tag. From
    // AUTHORIZATION RESULT:OK:123456<br> the code takes OK:123456, which gives the verdict OK and
    // the code 123456.
    static const QString Marker = QStringLiteral("AUTHORIZATION RESULT:");
    const qsizetype at = Body.indexOf(Marker);
    const QString result = at < 0 ? Body : Body.mid(at, 512);
    const QString rest = result.mid(Marker.size());
    const qsizetype lt = rest.indexOf(QLatin1Char('<'));
    // Where no tag follows, at most 49 characters are taken.
    const QString answer = lt < 0 ? rest.left(49) : rest.left(lt);
    const QStringList fields = answer.split(QLatin1Char(':'));
    // A missing second field yields an empty code, and text after a carriage return does not
    // belong to it.
    QString code = fields.value(1);
    const qsizetype cr = code.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        code.truncate(cr);
    // The code is handed back for refusals as well as approvals; the return value tells which it
    // is.
    ErrorCode = code;
    return fields.value(0).trimmed() == QLatin1String("OK");
}

TCCChargeGateway::TResult TTMCharge::DoCharge(const TCharge &charge)
{
    TResult result;
    if (MissingSetting(charge.ProcessorURL, QStringLiteral("TicketMaster Processor URL"), result))
        return result;
    QString logText;
    const QString post = FormatNavPost(charge, &logText);
    DebugLog().Add(QStringLiteral("TTMCharge.FormatNavPost: ") + logText);
    result.Approved = ProcessCharge(charge.ProcessorURL, post, charge.TimeOut, result.Message);
    return result;
}
