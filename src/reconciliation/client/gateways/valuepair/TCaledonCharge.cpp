/*
 * Charges a card with a single GET whose query holds all the data. DoCharge builds the query
 * together with a masked copy for the log, and the base class sends it and passes the answer text
 * back to GetResponse. The result message serves as the error code on the way, so it ends up as
 * the authorization, the service's text or "Timeout".
 */
#include "reconciliation/client/gateways/valuepair/TCaledonCharge.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/text/Misc.h"

QString TCaledonCharge::FormatNavPostLevel2(const TCharge &c, QString *LogText)
{
    const QString type = c.Amount < 0 ? QStringLiteral("R") : QStringLiteral("S");
    // Each optional part brings its own name and ampersand, so an empty value drops the whole
    // parameter.
    const QString exp = c.ExpDate.isEmpty() ? QString() : QStringLiteral("&EXP=") + Encode(c.ExpDate);
    const QString ref = c.InvoiceRef.isEmpty() ? QString() : QStringLiteral("&REF=") + Encode(c.InvoiceRef);
    const QString avs = c.Address1.isEmpty() && c.ZipCode.isEmpty()
                            ? QString()
                            : QStringLiteral("&AVS=") + Encode(StripAddressPunctuation(c.Address1) + c.ZipCode);
    QString level2;
    if (!c.TicketNo.isEmpty()) {
        QString route;
        QString carriers;
        // The itinerary is read as three-letter codes; an incomplete rest is ignored. "JFKLHRCDG"
        // gives three cities and the route "OJFKOLHROCDG". Carriers sit in steps of three with two
        // characters used, one fewer than the cities: "AA BA " gives "AABA".
        const qsizetype cities = c.Itinerary.size() / 3;
        for (qsizetype i = 0; i < cities; ++i) {
            route += QLatin1Char('O') + Misc::PadRight(c.Itinerary.mid(3 * i, 3), 3);
            if (i > 0)
                carriers += Misc::PadRight(c.FlownCarrier.mid(3 * (i - 1), 2), 2);
        }
        level2 = QStringLiteral("&L2=PC2.20|0000|0000|0|0||||&AIR=AIR-01|") + Encode(c.PassengerName.left(20))
                 + QLatin1Char('|') + Encode(c.PNRLocator) + QLatin1Char('|') + Encode(c.TicketNo) + QLatin1Char('|')
                 + Encode(route) + QLatin1Char('|') + c.DepartDate.toString(QStringLiteral("yyyyMMdd"))
                 + QLatin1Char('|') + Encode(carriers) + QLatin1Char('|') + Encode(c.VendorName.left(20));
    }
    static const QString Template = QStringLiteral("TERMID=%1&PASS=%2&CARD=%3%4&AMT=%5&TYPE=%6%7%8");
    // The sign has already gone into TYPE, so -1250 is sent as 1250 with type R.
    const QString amount = QString::number(c.Amount < 0 ? -c.Amount : c.Amount);
    const auto query = [&](const QString &pass, const QString &card) {
        // The order of this list must match the placeholders %1 to %8 in the template.
        const QStringList args{Encode(c.Username), pass, card, exp, amount, type, ref, avs};
        return Misc::FormatTabArgs(Template, args.join(QLatin1Char('\t'))) + level2;
    };
    if (LogText)
        *LogText = query(QStringLiteral("XXXX"), Encode(CreditCardFuncs::MaskCardNumber(c.CardNumber)));
    return query(Encode(c.Password), Encode(c.CardNumber));
}

bool TCaledonCharge::GetResponse(const QString &Body, QString &ErrorCode)
{
    const QString text = CleanRenderedLines(Body);
    // Expects the marker to be present, which both uses check first. "AUTH=123456&TEXT=OK" gives
    // "123456"; without an ampersand the value runs to the end of the text.
    const auto valueAfter = [&](const QString &marker) {
        const qsizetype at = text.indexOf(marker) + marker.size();
        const qsizetype amp = text.indexOf(QLatin1Char('&'), at);
        return Misc::TrimBlanks(amp < 0 ? text.mid(at) : text.mid(at, amp - at));
    };
    if (text.contains(QLatin1String("AUTH="))) {
        ErrorCode = valueAfter(QStringLiteral("AUTH="));
        return true;
    }
    if (text.contains(QLatin1String("TEXT="))) {
        ErrorCode = valueAfter(QStringLiteral("TEXT="));
        // Without an authorization, a text that begins with RETURN still counts as approved; any
        // other text is the reason for the decline.
        return ErrorCode.startsWith(QLatin1String("RETURN"));
    }
    // With neither marker, ErrorCode keeps the value it came in with.
    return false;
}

TCCChargeGateway::TResult TCaledonCharge::DoCharge(const TCharge &charge)
{
    TResult result;
    // An item without an expiry date is not sent, and its result goes back unchanged.
    if (charge.ExpDate.isEmpty())
        return result;
    if (MissingSetting(charge.ProcessorURL, QStringLiteral("Caledon Processor URL"), result))
        return result;
    QString logText;
    const QString query = FormatNavPostLevel2(charge, &logText);
    DebugLog().Add(QStringLiteral("TCaledonCharge.FormatNavPostLevel2: ") + logText);
    // Nothing is put between address and query, so the address must bring its own separator, such
    // as a question mark. The empty post text makes this a GET.
    result.Approved = ProcessCharge(charge.ProcessorURL.trimmed() + query, QString(), charge.TimeOut, result.Message);
    return result;
}
