/*
 * Turns cents into text and typed text back into cents, using separators held in the format
 * object. Parse strips one sign form, then reads the rest in a single pass that builds an integer
 * and checks grouping as it goes, so no floating point is involved. Both directions ask Grouping
 * whether the thousand separator counts. Parse throws at the first problem and never returns a
 * partial amount.
 */
#include "foundation/money/TMoneyFormat.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/money/MoneyExceptions.h"
#include "foundation/money/MoneyRounding.h"

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

[[noreturn]] void Invalid(const QString &text, const char *why)
{
    throw EMoneyFormatError(QStringLiteral("Invalid amount: %1 (%2)").arg(text, QLatin1String(why)));
}

} // namespace

TMoneyFormat TMoneyFormat::FromSettings(const TFormatSettings &settings)
{
    TMoneyFormat f;
    f.DecimalSeparator = settings.DecimalSeparator;
    f.ThousandSeparator = settings.ThousandSeparator;
    return f;
}

TMoneyFormat TMoneyFormat::Current()
{
    return FromSettings(TFormatSettings::Current());
}

bool TMoneyFormat::Grouping() const
{
    return !ThousandSeparator.isNull() && ThousandSeparator != DecimalSeparator;
}

bool TMoneyFormat::IsThousandSeparator(QChar c) const
{
    if (!Grouping())
        return false;
    return c == ThousandSeparator || (ThousandSeparator.isSpace() && c.isSpace());
}

QString TMoneyFormat::Format(qint64 cents) const
{
    // The magnitude as unsigned, so the lowest 64-bit value has one too.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    QString whole = QString::number(magnitude / 100);
    // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and
    // then 1,234,567.
    if (Grouping())
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, ThousandSeparator);
    const QString body = whole + DecimalSeparator + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (cents >= 0)
        return body;
    switch (NegativeForm) {
    case TNegativeAmountForm::TrailingMinus:
        return body + u'-';
    case TNegativeAmountForm::Parentheses:
        return u'(' + body + u')';
    case TNegativeAmountForm::LeadingMinus:
        break;
    }
    return u'-' + body;
}

qint64 TMoneyFormat::Parse(const QString &text) const
{
    QString s = text.trimmed();
    if (s.isEmpty())
        Invalid(text, "no digits");
    bool negative = false;
    // Only one sign form is removed; a second one, as in "(-5)" or "+5-", reaches the digit loop
    // and is refused there as not a digit.
    if (s.startsWith(u'(') || s.endsWith(u')')) {
        if (!s.startsWith(u'(') || !s.endsWith(u')') || s.size() < 2)
            Invalid(text, "unbalanced parentheses");
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    } else if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1).trimmed();
    } else if (s.endsWith(u'-')) {
        negative = true;
        s.chop(1);
        s = s.trimmed();
    }

    // The magnitude in cents; 128 bits hold every digit run checked below.
    unsigned __int128 units = 0;
    int wholeDigits = 0;
    int groupDigits = 0; // digits since the last thousand separator
    bool grouped = false;
    int decimals = 0;
    bool inFraction = false;
    // Tested after each digit, so units stays below 2^64 and the next multiplication by ten, or
    // the padding by up to 100 at the end, cannot overflow. The exact 64-bit limit is checked
    // last.
    const unsigned __int128 beyond = (unsigned __int128)1 << 64; // stop long before 128 bits fill
    for (QChar c : s) {
        if (IsAsciiDigit(c)) {
            if (inFraction && ++decimals > 2)
                Invalid(text, "more than two decimals");
            if (!inFraction) {
                ++wholeDigits;
                ++groupDigits;
                if (grouped && groupDigits > 3)
                    Invalid(text, "thousand separator misplaced");
            }
            units = units * 10 + (c.unicode() - u'0');
            if (units >= beyond)
                throw EMoneyOverflow(QStringLiteral("Amount out of range: ") + text);
        } else if (!inFraction && c == DecimalSeparator) {
            if (grouped && groupDigits != 3)
                Invalid(text, "thousand separator misplaced");
            inFraction = true;
        } else if (!inFraction && IsThousandSeparator(c)) {
            // The first group may have one to three digits, later ones exactly three: "1,234,567"
            // passes, while "1234,567" and ",567" do not.
            if (wholeDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3))
                Invalid(text, "thousand separator misplaced");
            grouped = true;
            groupDigits = 0;
        } else if (c == DecimalSeparator) {
            Invalid(text, "second decimal separator");
        } else if (IsThousandSeparator(c)) {
            Invalid(text, "thousand separator among the decimals");
        } else {
            Invalid(text, "not a digit");
        }
    }
    // The last group has no separator after it to trigger the check, so "1,23" is caught here;
    // with decimals, the decimal separator has already checked it.
    if (!inFraction && grouped && groupDigits != 3)
        Invalid(text, "thousand separator misplaced");
    // One digit on either side is enough: ".5" gives 50 cents and "5." gives 500, but a lone sign
    // or separator is refused.
    if (wholeDigits == 0 && decimals == 0)
        Invalid(text, "no digits");
    for (int d = decimals; d < 2; ++d)
        units *= 10;
    // The sign is applied before the range check because the negative range reaches one cent
    // further than the positive one.
    const __int128 cents = negative ? -__int128(units) : __int128(units);
    if (!Money::FitsInCents(cents))
        throw EMoneyOverflow(QStringLiteral("Amount out of range: ") + text);
    return qint64(cents);
}
