// The conversion routines every section of the itinerary parser uses.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "foundation/money/MoneyRounding.h"
#include "platform/Exception.h"
#include "platform/TClock.h"

#include <algorithm>
#include <limits>

namespace
{
// Only the 52 ASCII letters count, so CapitalizeWords treats an accented letter as a word break
// and leaves it unchanged.
bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Whole digits text as a number; false when empty, not all digits, or too
// long for 64 bits.
bool DigitsToInt64(const QString &S, qint64 &Value)
{
    // The largest 18-digit number is below the 64-bit limit of about 9.22e18, so the
    // multiplication in the loop cannot overflow and needs no check of its own.
    if (S.isEmpty() || S.size() > 18)
        return false;
    qint64 v = 0;
    for (QChar c : S) {
        if (!IsDigit(c))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    // Value is written only on success; after a false return it still holds what the caller put
    // there.
    Value = v;
    return true;
}

// A part of a date or time text read as a number; -1 when it is not one.
int PartNumber(const QString &S, qsizetype From, qsizetype Length)
{
    bool ok = false;
    // When From lies past the end of the text, mid gives an empty string, toInt fails and the
    // result is -1, so callers need not check the length first.
    const int v = S.mid(From, Length).toInt(&ok, 10);
    return ok ? v : -1;
}
} // namespace

// Only an empty text counts as zero. Any other text that is not a 32-bit decimal number raises
// Exception, unlike the money routines below, which return 0 for it.
qint32 TParsePNRFuncs::StrToIntOrZero(const QString &S)
{
    if (S.isEmpty())
        return 0;
    bool ok = false;
    const qint32 v = S.toInt(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return v;
}

// Taking out the dot turns an amount with two decimals into its cents: "12.34" becomes 1234.
// Without a dot the number is whole units and is multiplied by 100, so "12" becomes 1200. The text
// needs exactly two digits after its dot.
qint64 TParsePNRFuncs::AmountToCents(const QString &S)
{
    QString t = S;
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0)
        t.remove(dot, 1);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    if (dot >= 0)
        return v;
    // Checked before the multiplication, because signed overflow is undefined; an amount too large
    // for cents gives 0.
    if (v > std::numeric_limits<qint64>::max() / 100 || v < std::numeric_limits<qint64>::min() / 100)
        return 0;
    return v * 100;
}

// Keeps the digits and drops everything else, a currency code or a sign included: "USD123.45"
// gives 12345. It relies on two decimals when there is a dot.
qint64 TParsePNRFuncs::AmountDigitsToCents(const QString &S)
{
    QString digits;
    for (QChar c : S)
        if (IsDigit(c))
            digits += c;
    // Whole units get two zeros to become cents: "USD 123" gives "12300". An empty text becomes
    // "00" and so still reads as 0.
    if (!S.contains(u'.'))
        digits += QLatin1String("00");
    qint64 v = 0;
    return DigitsToInt64(digits, v) ? v : 0;
}

// The dot decides the unit: "12.00" gives 1200, while "12" has no dot and is returned as 12
// without scaling. A caller that wants whole units scaled must add the decimals first, as
// PercentToRate does.
qint64 TParsePNRFuncs::ParseMoney(const QString &S)
{
    QString t = S.trimmed();
    t.remove(u'$');
    t.remove(u',');
    if (t.isEmpty())
        return 0;
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok, 10);
        return ok ? v : 0;
    }

    // An exact decimal reading: the cents are the number times 100 with the
    // half cent going to the even neighbour, never a binary fraction's guess.
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == u'+' || t.at(0) == u'-') {
        negative = t.at(0) == u'-';
        ++i;
    }
    const QString whole = t.mid(i, dot - i);
    const QString fraction = t.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return 0;
    // The text was split at its first dot, so a second dot ends up in fraction and is refused
    // here, as are letters and inner spaces.
    for (QChar c : whole + fraction)
        if (!IsDigit(c))
            return 0;
    QString digits = whole + fraction;
    qsizetype scale = fraction.size();
    // Digits far below the cent cannot change the rounding except to break
    // an exact half; keep one sticky digit for that.
    if (scale > 20) {
        // A 1 is added when any digit cut off was not zero. Without it, a number a trace above
        // half a cent would look like an exact half and could be rounded down to the even cent.
        const QString cut = digits.right(scale - 20);
        digits.chop(scale - 20);
        scale = 20;
        if (std::any_of(cut.begin(), cut.end(), [](QChar c) { return c != u'0'; })) {
            digits += u'1';
            ++scale;
        }
    }
    // Leading zeros go first so that the limit below counts only digits that add to the value.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // With 36 digits the numerator stays below 10^36, and times 100 below 10^38, which still fits
    // the signed 128-bit range of about 1.7 * 10^38.
    if (digits.size() > 36)
        return 0;
    __int128 numerator = 0;
    for (QChar c : digits)
        numerator = numerator * 10 + (c.unicode() - '0');
    // In this decimal branch a negative amount gives 0, just as zero does, so only positive values
    // reach the division.
    if (numerator == 0 || negative)
        return 0;
    __int128 denominator = 1;
    for (qsizetype k = 0; k < scale; ++k)
        denominator *= 10;
    // "12.345" has the digits 12345 and scale 3, so 1234500 / 1000 is 1234.5 and goes to the even
    // 1234; "12.355" gives 1235.5 and goes to 1236.
    const __int128 cents = Money::DivideRounded(numerator * 100, denominator, TMoneyRounding::HalfEven);
    if (cents > std::numeric_limits<qint64>::max())
        return 0;
    return qint64(cents);
}

int TParsePNRFuncs::CurrentYear() const
{
    // A clock set in m_clock takes precedence over the system clock, so the year ParseDate fills
    // in can be controlled.
    return (m_clock ? *m_clock : TClock::System()).Now().date().year();
}

// The place of the first dash picks the form: at index 4 the text is read as year-month-day,
// otherwise as month-day in the current year. "03-15" is 15 March of the year CurrentYear gives.
// Parts are read at fixed positions, so single-digit months or days must be zero-padded.
QDate TParsePNRFuncs::ParseDate(const QString &S) const
{
    const qsizetype dash = S.indexOf(u'-');
    if (dash < 0)
        return {};
    int year, month, day;
    if (dash == 4) {
        year = PartNumber(S, 0, 4);
        month = PartNumber(S, 5, 2);
        day = PartNumber(S, 8, 2);
    } else {
        month = PartNumber(S, 0, 2);
        day = PartNumber(S, 3, 2);
        year = CurrentYear();
    }
    if (year < 1 || month < 0 || day < 0)
        return {};
    // QDate does the calendar check: month 0 or 29 February outside a leap year gives a null date.
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

QTime TParsePNRFuncs::ParseTime(const QString &S)
{
    if (!S.contains(u':'))
        return {};
    // The dash and the T tell where the time starts: "2024-03-15T14:30" has its hour at 11,
    // "03-15T14:30" at 6, and "14:30" at 0. Seconds are not read, and a text with a dash that fits
    // neither dated form gives a null time.
    const qsizetype dash = S.indexOf(u'-');
    const bool hasT = S.contains(u'T');
    int hour, minute;
    if (dash == 4 && hasT) {
        hour = PartNumber(S, 11, 2);
        minute = PartNumber(S, 14, 2);
    } else if (dash == 2 && hasT) {
        hour = PartNumber(S, 6, 2);
        minute = PartNumber(S, 9, 2);
    } else if (dash < 0) {
        hour = PartNumber(S, 0, 2);
        minute = PartNumber(S, 3, 2);
    } else {
        return {};
    }
    if (hour < 0 || minute < 0)
        return {};
    const QTime t(hour, minute);
    return t.isValid() ? t : QTime();
}

QString TParsePNRFuncs::CapitalizeWords(const QString &S)
{
    QString r = S;
    bool inWord = false;
    for (QChar &c : r) {
        if (!IsAsciiLetter(c)) {
            inWord = false;
            continue;
        }
        c = inWord ? c.toLower() : c.toUpper();
        inWord = true;
    }
    return r;
}

// CapitalizeWords has lower-cased all but the first letter of a numeral, so "JOHN III" arrives as
// "John Iii" and is put back to "John III".
QString TParsePNRFuncs::CapitalizeName(const QString &S)
{
    QString r = CapitalizeWords(S);
    // The longest form must go first: " Ii" also matches the start of " Iii" and would leave "
    // IIi", which the later replacements no longer find.
    r.replace(QLatin1String(" Iii"), QLatin1String(" III"));
    r.replace(QLatin1String(" Ii"), QLatin1String(" II"));
    r.replace(QLatin1String(" Iv"), QLatin1String(" IV"));
    return r;
}

// Must run before AssignTaxByCode, which compares tax codes with the values kept here.
void TParsePNRFuncs::SetTaxCodes(const QString &Tax1Code, const QString &Tax2Code, const QString &Tax3Code,
                                 const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode)
{
    m_tax1Code = Tax1Code;
    m_tax2Code = Tax2Code;
    m_tax3Code = Tax3Code;
    m_tax4Code = Tax4Code;
    m_gstCode = GSTCode;
    m_countryCode = CountryCode;
}

TParsePNRFuncs::TTaxSlot TParsePNRFuncs::AssignTaxByCode(const QString &TaxCode) const
{
    // The slot's text is searched for the tax code, not the other way round, so one slot may hold
    // several codes. An empty code matches nothing; without that check contains would accept it
    // everywhere.
    const auto occurs = [&TaxCode](const QString &In) { return !TaxCode.isEmpty() && In.contains(TaxCode); };
    // The order of the tests decides when a code stands in several slots: GST first, unless the
    // country code is 1, then Tax1 to Tax4.
    if (m_countryCode != 1 && occurs(m_gstCode))
        return TTaxSlot::GST;
    if (occurs(m_tax1Code))
        return TTaxSlot::Tax1;
    if (occurs(m_tax2Code))
        return TTaxSlot::Tax2;
    if (occurs(m_tax3Code))
        return TTaxSlot::Tax3;
    if (occurs(m_tax4Code))
        return TTaxSlot::Tax4;
    // A code found in no slot still counts as Tax1, so its amount is not lost.
    return TTaxSlot::Tax1;
}

void TParsePNRFuncs::AppendRemark(QString &Field, const QString &Text)
{
    // The separator is the four characters, not a line break: the card's
    // XML carries it that way to the invoice.
    if (Field.isEmpty())
        Field = Text;
    else
        Field += QLatin1String("\\r\\n") + Text;
}

qint32 TParsePNRFuncs::PercentToRate(const QString &S)
{
    // The whole number and the decimal forms of one percent must give the
    // same rate, so the text is always read as a decimal number.
    const QString t = S.trimmed();
    if (t.isEmpty())
        return 0;
    // The added ".00" sends whole numbers through ParseMoney's decimal branch: "10" gives 1000 and
    // "10.5" gives 1050, a rate in hundredths of a percent.
    const qint64 rate = ParseMoney(t.contains(u'.') ? t : t + QLatin1String(".00"));
    // Only the upper limit needs a check, since the decimal branch never returns a negative
    // number.
    return rate > std::numeric_limits<qint32>::max() ? 0 : qint32(rate);
}
