/*
 * Builds the numbered command scripts for a charge and for the closing settlement, and reads the
 * gateway's answers to both. DoCharge checks the settings, logs the masked text and posts the real
 * one; GetResponse turns an answer into a verdict, a message and the record number that the next
 * script sends back. Approved charges leave their count, signed sum, address and log-in in the
 * object. DoSettle works from those fields alone, so the charges and their settlement must go
 * through the same object.
 */
#include "reconciliation/client/gateways/valuepair/TNTCCharge.h"

#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/text/Misc.h"

QString TNTCCharge::ValuePairURL(const QString &host)
{
    return QStringLiteral("https://") + host.trimmed() + QStringLiteral("/cgi-bin/script_valuepair.cgi");
}

// Yields pairs 0 to 4, so the callers number their own pairs from 5 on. The key goes in as given:
// callers pass it already encoded, or as XXXX for the log.
QString TNTCCharge::Head(const QString &context, const QString &key) const
{
    return QStringLiteral("0=REG_KEY+") + key + QStringLiteral("&1=Create_Context+") + context
           + QStringLiteral("&2=Set_Context_param+Param_Vendor_ID=") + Encode(Settings().NTCVendorId.trimmed())
           + QStringLiteral("&3=Set_Context_param+Param_Device_Type=V&4=Set_Context_param+Param_Market_Segment=M");
}

QString TNTCCharge::FormatNavPost(const TCharge &c, QString *LogText)
{
    // The sign travels as the transaction code and the amount goes out unsigned: -1250 becomes
    // Credit with 1250, while 1250 becomes Sale with 1250. A zero amount counts as a sale.
    IsRefund = c.Amount < 0;
    const QString code = IsRefund ? QStringLiteral("Credit") : QStringLiteral("Sale");
    const bool street = !c.Address1.trimmed().isEmpty();
    const bool zip = !c.ZipCode.trimmed().isEmpty();
    // Street and zip together give 1, a zip alone gives 3; a street without a zip gives 0, the
    // same as no address.
    const QString avs = street && zip ? QStringLiteral("1") : zip ? QStringLiteral("3") : QStringLiteral("0");
    const QString bank = QStringLiteral("&5=Set_Context_param+Param_Process_Type=Y&6=Set_Context_param+Param_Bank_Nbr=")
                         + Encode(c.Username) + QLatin1Char('&');
    // The script is cut into pieces around the key, terminal number and card number, so the log
    // and the post share the remaining text and differ in those three values.
    const QString cardPair = QStringLiteral("8=Set_Context_param+Param_Transaction_Code=") + code + QLatin1Char('&')
                             + QStringLiteral("9=Set_Context_param+Param_Card_Account_Nbr=");
    // The leading ampersand ends the card number that both callers of this piece put before it.
    // SeqNo is the record number of the latest answer that carried one, padded to three digits, so
    // 7 goes out as 007; it is 0 before the first answer.
    const QString tail = QLatin1Char('&') + QStringLiteral("10=Set_Context_param+Param_Card_Exp_Date=")
                         + Encode(c.ExpDate.left(4)) + QLatin1Char('&')
                         + QStringLiteral("11=Set_Context_param+Param_Amount=")
                         + QString::number(c.Amount < 0 ? -c.Amount : c.Amount) + QLatin1Char('&')
                         + QStringLiteral("12=Set_Context_param+Param_Last_Record_Nbr=")
                         + Misc::ZeroPad(QString::number(SeqNo), 3) + QLatin1Char('&')
                         + QStringLiteral("13=Set_Context_Param+Param_Custom_Data=*10000000000&")
                         + QStringLiteral("14=Set_Context_Param+Param_Street=")
                         + Encode(c.Address1.trimmed().toUpper()) + QLatin1Char('&')
                         + QStringLiteral("15=Set_Context_Param+Param_Zip=") + Encode(c.ZipCode) + QLatin1Char('&')
                         + QStringLiteral("16=Set_Context_Param+Param_AVS_Indicator=") + avs + QLatin1Char('&')
                         + QStringLiteral("17=Send_Context");
    if (LogText)
        *LogText = Head(QStringLiteral("Context_Auth"), QStringLiteral("XXXX")) + bank
                   + QStringLiteral("7=Set_Context_param+Param_Terminal_Nbr=XXXX&") + cardPair
                   + Encode(CreditCardFuncs::MaskCardNumber(c.CardNumber)) + tail;
    return Head(QStringLiteral("Context_Auth"), Encode(Settings().NTCRegKey.trimmed())) + bank
           + QStringLiteral("7=Set_Context_param+Param_Terminal_Nbr=") + Encode(c.Password) + QLatin1Char('&')
           + cardPair + Encode(c.CardNumber) + tail;
}

// Sends the totals gathered by DoCharge. NetAmount keeps its sign, so a sale of 5000 and a refund
// of 1250 settle as a count of 2 and an amount of 3750. There is no process type pair here, so the
// bank is pair 5 and the terminal pair 6, one lower than in a charge.
QString TNTCCharge::FormatHybridSettle(const QString &Username, const QString &Password, QString *LogText) const
{
    const QString bank = QStringLiteral("&5=Set_Context_param+Param_Bank_Nbr=") + Encode(Username) + QLatin1Char('&');
    const QString tail = QStringLiteral("7=Set_Context_param+Param_Hybrid_Net_Count=") + QString::number(NetCount)
                         + QLatin1Char('&') + QStringLiteral("8=Set_Context_param+Param_Hybrid_Net_Amount=")
                         + QString::number(NetAmount) + QLatin1Char('&') + QStringLiteral("9=Send_Context");
    if (LogText)
        *LogText = Head(QStringLiteral("Context_Hybrid_Settle"), QStringLiteral("XXXX")) + bank
                   + QStringLiteral("6=Set_Context_param+Param_Terminal_Nbr=XXXX&") + tail;
    return Head(QStringLiteral("Context_Hybrid_Settle"), Encode(Settings().NTCRegKey.trimmed())) + bank
           + QStringLiteral("6=Set_Context_param+Param_Terminal_Nbr=") + Encode(Password) + QLatin1Char('&') + tail;
}

bool TNTCCharge::GetResponse(const QString &Body, QString &ErrorCode)
{
    // The answer is split at this prefix rather than at a separator: each value runs up to the
    // next PARAM_ or to the end of the text. PARAM_RESPONSE_CODE=AAPARAM_APPROVAL_CODE=123456
    // gives AA and then 123456.
    static const QString Prefix = QStringLiteral("PARAM_");
    ErrorCode.clear();
    bool approved = false;
    QString last;
    QString rest = Body.trimmed();
    while (!rest.isEmpty()) {
        // The search starts at 1 because rest normally begins with a prefix itself; from 0 it
        // would find that one again and the loop would not move on.
        const qsizetype next = rest.indexOf(Prefix, 1);
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        // Without an equals sign no value can follow, so the remaining text is dropped.
        if (eq < 0)
            break;
        if (next >= 0 && next < eq) {
            // a name without a value: go on at the next one
            rest = rest.mid(next);
            continue;
        }
        const QString name = rest.left(eq).trimmed();
        const QString value = (next < 0 ? rest.mid(eq + 1) : rest.mid(eq + 1, next - eq - 1)).trimmed();
        // Kept for names the chain below does not handle too, as the fallback message of a
        // refusal.
        last = value;
        // The approval code and the refusal text below are taken or ignored by the verdict known
        // so far, so this pair has to come before them in the answer.
        if (name == QLatin1String("PARAM_RESPONSE_CODE")) {
            approved = value == QLatin1String("AA");
        } else if (name == QLatin1String("PARAM_APPROVAL_CODE")) {
            if (approved)
                ErrorCode = value;
        } else if (name == QLatin1String("PARAM_AUTH_RESPONSE")) {
            if (!approved)
                ErrorCode = value;
        } else if (name == QLatin1String("PARAM_RECORD_NBR")) {
            // A record number that is not a number resets the sequence to 0 instead of leaving the
            // old one in place.
            bool ok = false;
            const int n = value.toInt(&ok);
            SeqNo = ok ? n : 0;
        } else if (name == QLatin1String("PARAM_SETTLE_RESPONSE")) {
            // The answer to a settlement carries its verdict here: a value starting with GBOK
            // approves, and any other becomes the message.
            approved = value.startsWith(QLatin1String("GBOK"));
            if (!approved)
                ErrorCode = value;
        }
        if (next < 0)
            break;
        rest = rest.mid(next);
    }
    // A refusal without a text of its own reports the last value read, which is empty if the
    // answer held no pairs.
    if (ErrorCode.isEmpty() && !approved)
        ErrorCode = last;
    return approved;
}

TCCChargeGateway::TResult TNTCCharge::DoCharge(const TCharge &charge)
{
    TResult result;
    // The checks stop at the first setting that is missing and return before a script is built or
    // posted.
    if (MissingSetting(Settings().NTCHost, QStringLiteral("NTC Host"), result)
        || MissingSetting(Settings().NTCRegKey, QStringLiteral("NTC Registration Key"), result)
        || MissingSetting(Settings().NTCVendorId, QStringLiteral("NTC Vendor ID"), result))
        return result;
    QString logText;
    const QString post = FormatNavPost(charge, &logText);
    DebugLog().Add(QStringLiteral("TNTCCharge.FormatNavPost: ") + logText);
    const QString url = ValuePairURL(Settings().NTCHost);
    result.Approved = ProcessCharge(url, post, charge.TimeOut, result.Message);
    // A refused charge must not enter the settlement totals. The address and log-in are stored
    // because DoSettle receives no charge to take them from; each approval overwrites them, so the
    // settlement uses those of the last approved charge.
    if (result.Approved) {
        ++NetCount;
        NetAmount += charge.Amount;
        URL = url;
        Username = charge.Username;
        Password = charge.Password;
    }
    return result;
}

TCCChargeGateway::TResult TNTCCharge::DoSettle()
{
    // The password comes from an earlier charge, so it is registered as a secret here, before the
    // settlement text is built and sent.
    AddSecret(Password);
    TResult result;
    QString logText;
    const QString post = FormatHybridSettle(Username, Password, &logText);
    DebugLog().Add(QStringLiteral("TNTCCharge.FormatHybridSettle: ") + logText);
    result.Approved = ProcessCharge(URL, post, 0, result.Message);
    return result;
}
