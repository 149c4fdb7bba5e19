/*
 * Works out the GST/HST and QST rates on the commission of a booking, together with a message
 * saying which rule decided. Both calculations test the travel category first or early, then fall
 * back to a province taken from the car city, the client or the vendor, and look that province up
 * in the region tax table. Only rates are computed here; the amount outputs are just set to zero.
 * GST/HST rates carry two implied decimals and QST rates three, so 500 and 9975 stand for 5% and
 * 9.975%.
 */
#include "interface/client/TCommissionTaxRates.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "setup/client/TDMLocalCityCode.h"
#include "setup/client/TdmLocalGlobal.h"

#include <cmath>

namespace
{
constexpr int kGSTRateSetting = 22;
constexpr int kUseGlobalGSTSetting = 54;

// A whole-number rate with Scale implied decimals, as the messages show it:
// 500/100 "5", 1250/100 "12.5", 9975/1000 "9.975".
QString RateText(qint32 Rate, int Scale)
{
    // Widened to 64 bits before qAbs, because the lowest qint32 has no positive counterpart in 32
    // bits.
    const qint64 whole = qAbs(qint64(Rate)) / Scale;
    qint64 frac = qAbs(qint64(Rate)) % Scale;
    QString text = QString::number(whole);
    if (frac != 0) {
        int digits = 0;
        // Counts the decimals of Scale, which must be a power of ten: 100 gives 2, 1000 gives 3.
        for (int s = Scale; s > 1; s /= 10)
            ++digits;
        // The padding keeps leading zeros of the fraction: 1205 at scale 100 leaves 5, which must
        // become "05" to read 12.05 and not 12.5.
        QString f = QString::number(frac).rightJustified(digits, QLatin1Char('0'));
        // Ends before the text is empty, since a nonzero fraction has at least one nonzero digit.
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        text += TFormatSettings::Current().DecimalSeparator + f;
    }
    // The sign is added last because the whole part may be 0 and would lose it: -50 at scale 100
    // gives "-0.5" with a point as separator.
    return Rate < 0 ? QLatin1Char('-') + text : text;
}

QString Msg(const QString &Templ, const QStringList &Args)
{
    return Misc::FormatTabArgs(Templ, Args.join(QLatin1Char('\t')));
}
} // namespace

// The callback is stored, not called, so the region table is asked for at each lookup.
TCommissionTaxRates::TCommissionTaxRates(TDMAppServerClient &Connection, std::function<TdmLocalGlobal &()> LocalGlobal)
    : m_connection(Connection), m_localGlobal(std::move(LocalGlobal))
{
}

// Reduces the province to two capitals before comparing, so "Q.C." and "qc" both match "QC".
// Returns false with Rate 0 when the table is not active or has no such Canadian row. The scan
// moves the table's own cursor and leaves it on the match, or at the end.
bool TCommissionTaxRates::FindProvinceRate(const QString &Province, qint32 &Rate)
{
    Rate = 0;
    QString code = Province;
    code.remove(QLatin1Char(' ')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    code = code.left(2).toUpper();
    // Scanned by value, never as a filter text built from the province.
    TClientDataSet &rows = m_localGlobal().RegionTaxCodeCDS();
    if (!rows.Active())
        return false;
    TField *country = rows.FieldByName(QStringLiteral("CountryCode"));
    TField *region = rows.FieldByName(QStringLiteral("RegionCode"));
    TField *rate = rows.FieldByName(QStringLiteral("Rate"));
    for (rows.First(); !rows.Eof(); rows.Next())
        if (country->AsString() == QLatin1String("CA") && region->AsString() == code) {
            // A row without a rate still counts as found, with rate 0. Rounding keeps a stored
            // 1299.9999 from being cut to 1299.
            Rate = rate->IsNull() ? 0 : qint32(std::llround(rate->AsFloat()));
            return true;
        }
    return false;
}

QString TCommissionTaxRates::ProfileProvince(qint64 ProfileNo, QString &ProfileName)
{
    auto profile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(&m_connection);
    return profile->GetProfileProvince(ProfileNo, ProfileName);
}

QString TCommissionTaxRates::CityProvince(const QString &CityCode)
{
    auto city = TDMBaseLocalDatasnap::Create<TDMLocalCityCode>(&m_connection);
    return city->GetCityProvince(CityCode.toUpper());
}

// The first matching rule wins, so the order of the tests matters: the global setting overrides
// even insurance, and a car booking marked "T" gets 5% without a city lookup. The rate is cleared
// up front, so every exit that sets none returns 0. GSTRuleMsg is not cleared: it keeps the
// caller's text when the global rate is used, or when a car city or service fee client yields no
// province.
void TCommissionTaxRates::GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                     qint64 VendorNo, const QString &Itin, qint64 &GSTOnCommAmt,
                                     qint32 &GSTOnCommRate, QString &GSTRuleMsg)
{
    GSTOnCommAmt = 0;
    GSTOnCommRate = 0;
    {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&m_connection);
        if (settings->GetGlobalYNSetting(1, kUseGlobalGSTSetting, false)) {
            GSTOnCommRate = Misc::StrToInt32(settings->GetGlobalSetting(1, kGSTRateSetting, QString()));
            return;
        }
    }
    if (TvlCategory == TC_Insurance) {
        GSTRuleMsg = QStringLiteral("HST Not Applicable For Insurance");
        return;
    }
    if (IntlInd == QLatin1String("X")) {
        GSTRuleMsg = QStringLiteral("HST Not Applicable For International");
        return;
    }
    if (IntlInd == QLatin1String("T")) {
        GSTOnCommRate = 500;
        GSTRuleMsg = Msg(QStringLiteral("HST Set To %1% For TransBorder"), {RateText(GSTOnCommRate, 100)});
        return;
    }
    if (TvlCategory == TC_Car) {
        // The first three characters of the itinerary serve as the city code, so "YUL123" looks up
        // "YUL".
        const QString city = Misc::TrimBlanks(Itin).left(3);
        const QString province = CityProvince(city);
        if (province.isEmpty())
            return;
        if (FindProvinceRate(province, GSTOnCommRate))
            GSTRuleMsg = Msg(QStringLiteral("HST Set to %1% for Car Booking Based on City=%2, Province=%3"),
                             {RateText(GSTOnCommRate, 100), city, province});
        else
            GSTRuleMsg = Msg(QStringLiteral("HST Province Lookup for Car City Failed; City=%1, Province=%2"),
                             {city, province});
        return;
    }
    QString name;
    if (TvlCategory == TC_ServFee) {
        const QString province = ProfileProvince(ClientNo, name);
        if (province.isEmpty())
            return;
        if (FindProvinceRate(province, GSTOnCommRate))
            GSTRuleMsg = Msg(QStringLiteral("HST Set to %1% for Service Fee Booking Based On Client %2, Province=%3"),
                             {RateText(GSTOnCommRate, 100), name, province});
        else
            GSTRuleMsg = Msg(QStringLiteral("HST Province Lookup for Service Fee Booking for Client %1 Failed; "
                                            "Province=%2"),
                             {name, province});
        return;
    }
    // All remaining categories go by the vendor. Here an empty province also produces the failure
    // message, unlike the car and service fee branches.
    const QString province = ProfileProvince(VendorNo, name);
    if (!province.isEmpty() && FindProvinceRate(province, GSTOnCommRate))
        GSTRuleMsg = Msg(QStringLiteral("HST Set to %1% for Booking Based On Vendor %2, Province=%3"),
                         {RateText(GSTOnCommRate, 100), name, province});
    else
        GSTRuleMsg = Msg(QStringLiteral("HST Province Lookup for Vendor %1 Failed; Province=%2"), {name, province});
}

// QSTOnCommRate is both input and output: the caller passes in the QST rate, which is kept for a
// Quebec booking and set to 0 otherwise. With 9975 passed in, a Quebec vendor leaves it at 9975
// and the message shows 9.975 with the current decimal separator.
void TCommissionTaxRates::GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                     qint64 VendorNo, const QString &Itin, qint64 &QSTOnCommAmt,
                                     qint32 &QSTOnCommRate, QString &QSTRuleMsg)
{
    Q_UNUSED(IntlInd);
    Q_UNUSED(Itin);
    QSTOnCommAmt = 0;
    if (TvlCategory == TC_Insurance) {
        QSTOnCommRate = 0;
        QSTRuleMsg = QStringLiteral("QST Not Applicable For Insurance");
        return;
    }
    if (TvlCategory == TC_Car) {
        QSTOnCommRate = 0;
        QSTRuleMsg = QStringLiteral("QST Not Applicable For Car");
        return;
    }
    const bool serviceFee = TvlCategory == TC_ServFee;
    QString name;
    // A service fee is taxed by the client's province, anything else by the vendor's.
    const QString province = ProfileProvince(serviceFee ? ClientNo : VendorNo, name);
    // The province row only confirms Quebec is known; its own rate is not QST.
    qint32 provinceRate = 0;
    if (province == QLatin1String("QC") && FindProvinceRate(province, provinceRate)) {
        QSTRuleMsg = serviceFee
                         ? Msg(QStringLiteral("QST Set to %1% for Service Fee Booking Based On Client %2, Province=%3"),
                               {RateText(QSTOnCommRate, 1000), name, province})
                         : Msg(QStringLiteral("QST Set to %1% for Booking Based On Vendor %2, Province=%3"),
                               {RateText(QSTOnCommRate, 1000), name, province});
        return;
    }
    // Reached when the province is not "QC" or when "QC" has no row in the table. Service fees get
    // a separate message for each case, while vendor bookings share one.
    QSTOnCommRate = 0;
    if (serviceFee && province != QLatin1String("QC"))
        QSTRuleMsg = Msg(QStringLiteral("QST for Service Fee Booking Ignored Because Province is not Quebec: Client %1, "
                                        "Province=%2"),
                         {name, province});
    else if (serviceFee)
        QSTRuleMsg = Msg(QStringLiteral("QST Province Lookup for Service Fee Booking for Client %1 Failed; Province=%2"),
                         {name, province});
    else
        QSTRuleMsg = Msg(QStringLiteral("QST Province Lookup for Vendor %1 Failed; Province=%2"), {name, province});
}
