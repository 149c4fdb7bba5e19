/*
 * Brings a telephone number into one written form. Normalize cuts off the extension at the first
 * letter, splits the rest into tokens, rewrites an international prefix, and then chooses a layout
 * by the number, length and content of the tokens. Compose writes the parts it finds, and a text
 * that fits no layout ends in an exception.
 */
#include "interface/server/TInterfacePhone.h"

#include "platform/Exception.h"

#include <QStringList>

namespace
{
bool IsLetter(QChar C)
{
    // Only A to Z count, in either case; an accented letter acts as a separator and does not start
    // an extension.
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

bool IsDigit(QChar C)
{
    return C >= u'0' && C <= u'9';
}

bool IsDigits(const QString &Token)
{
    if (Token.isEmpty())
        return false;
    for (QChar c : Token)
        if (!IsDigit(c))
            return false;
    return true;
}

// Empty parts drop out with their punctuation. 1, 212, 555, 1234 and x12 give "+1 (212) 555-1234
// x12"; 44 without an area, 171 and 5551234 give "+44 171-5551234".
QString Compose(const QString &Country, const QString &Area, const QString &Exchange, const QString &Line,
                const QString &Extension)
{
    QString r = QStringLiteral("+") + Country;
    r += Area.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + Area + QStringLiteral(") ");
    r += Exchange;
    if (!Line.isEmpty())
        r += QLatin1Char('-') + Line;
    if (!Extension.isEmpty())
        r += QLatin1Char(' ') + Extension;
    return r;
}

[[noreturn]] void Invalid()
{
    throw Exception(QStringLiteral("Invalid Phone Format"));
}

[[noreturn]] void NoAreaCode()
{
    throw Exception(QStringLiteral("Area Code Not Specified"));
}
} // namespace

QString TInterfacePhone::Normalize(const QString &Phone, int CountryVersionNo)
{
    if (CountryVersionNo == 4)
        return Phone;

    int letter = 0;
    while (letter < Phone.size() && !IsLetter(Phone.at(letter)))
        ++letter;
    // Everything from the first letter on is kept as it stands. A text that begins with a letter
    // leaves no number at all and ends as invalid.
    const QString extension = Phone.mid(letter);
    const QString number = Phone.left(letter);

    QStringList t;
    for (int pos = 0; pos < number.size();) {
        const QChar c = number.at(pos);
        if (!(c == u'+' || IsDigit(c) || IsLetter(c))) {
            ++pos;
            continue;
        }
        const int start = pos;
        while (pos < number.size() && (number.at(pos) == u'+' || IsDigit(number.at(pos)) || IsLetter(number.at(pos))))
            ++pos;
        t << number.mid(start, pos - start);
    }

    if (!t.isEmpty() && !t.first().startsWith(u'+') && !IsDigits(t.first())) {
        int d = 0;
        while (d < t.first().size() && IsDigit(t.first().at(d)))
            ++d;
        if (d == 0)
            t.removeFirst();
        else
            t[0] = t.first().left(d);
    }
    // "011 44 171 5551234" becomes the tokens +44, 171 and 5551234. More than three tokens are
    // required so that at least three remain, which the test for a plus below needs.
    if (t.size() > 3 && t.first() == QLatin1String("011")) {
        t.removeFirst();
        t[0] = QStringLiteral("+") + t.first();
    }
    const int n = int(t.size());
    bool plus = false;
    // The plus is taken off because Compose writes its own. With one or two tokens it stays, the
    // token then fails the digit test, and the number is refused.
    if (n >= 3 && n <= 6 && t.first().startsWith(u'+')) {
        plus = true;
        t[0] = t.first().mid(1);
    }

    // These helpers count tokens from 1: the token itself, whether it is all digits, and its
    // length.
    auto T = [&](int i) -> const QString & { return t.at(i - 1); };
    auto D = [&](int i) { return IsDigits(T(i)); };
    auto L = [&](int i) { return int(T(i).size()); };
    const QString one = QStringLiteral("1");
    auto result = [&](const QString &C, const QString &A, const QString &E, const QString &Ln) {
        return Compose(C, A, E, Ln, extension);
    };

    switch (n) {
    case 1:
        if (D(1) && L(1) == 7)
            NoAreaCode();
        // 2125551234 is cut into 212, 555 and 1234; the next case does the same after skipping a
        // leading 1.
        if (D(1) && L(1) == 10)
            return result(one, T(1).mid(0, 3), T(1).mid(3, 3), T(1).mid(6, 4));
        if (D(1) && L(1) == 11 && T(1).startsWith(u'1'))
            return result(one, T(1).mid(1, 3), T(1).mid(4, 3), T(1).mid(7, 4));
        break;
    case 2:
        if (D(1) && D(2) && L(1) == 3 && L(2) == 4)
            NoAreaCode();
        // "212 5551234" has the exchange and line in one token, which is split after the third
        // digit.
        if (D(1) && D(2) && L(1) == 3 && L(2) == 7)
            return result(one, T(1), T(2).left(3), T(2).right(4));
        if (!(D(1) && D(2)) && D(1) && L(1) == 3 && L(2) >= 7)
            return result(one, T(1), T(2), QString());
        break;
    case 3:
        // After a plus the first token is the country, and no area code is singled out.
        if (plus)
            return result(T(1), QString(), T(2), T(3));
        if (L(1) == 3 && L(2) == 3 && L(3) == 4)
            return result(one, T(1), T(2), T(3));
        // Any other lengths than 3 and 3 mean that the first token is a country code, as in "44
        // 171 5551234".
        if (D(1) && D(2) && D(3) && !(L(1) == 3 && L(2) == 3))
            return result(T(1), QString(), T(2), T(3));
        if (D(1) && L(1) == 3 && !D(2))
            return L(2) > 6 ? result(one, T(1), T(2), QString()) : result(one, T(1), T(2), T(3));
        if (D(1) && D(2) && L(1) == 3 && L(2) == 3 && !D(3))
            return result(one, T(1), T(2), T(3));
        break;
    case 4:
    case 5:
    case 6: {
        bool allDigits = true;
        QString line;
        for (int i = 1; i <= n; ++i) {
            allDigits = allDigits && D(i);
            if (i >= 4)
                line += T(i);
        }
        if (allDigits)
            return result(T(1), T(2), T(3), line);
        if (n == 4 && D(1) && D(2) && D(3) && !D(4) && L(1) == 3 && L(2) == 3 && L(3) == 4)
            return result(one, T(1), T(2), T(3));
        if (T(1) == one && D(2))
            return L(3) > 6 ? result(one, T(2), T(3), QString()) : result(one, T(2), T(3), T(4));
        break;
    }
    default:
        break;
    }
    // Each break above leads here; Invalid does not return, so no value is needed.
    Invalid();
}
