/*
 * Fills a provider's descriptive fields from short coded or free text. A room type letter becomes
 * a translated category, and a one-line address is cut into words whose number and form decide
 * which field each goes to. The address rules are guesses by position: only a comma in the first
 * of three words and the test for a whole number tell one layout from another.
 */
#include "reservation/server/pnr/TPnrProvider.h"

#include "foundation/translation/TranslationManager.h"
#include "reservation/server/pnr/PnrText.h"

#include <QStringList>

namespace
{
// A whole decimal number with an optional sign that fits 32 bits.
bool IsInteger(const QString &S)
{
    bool ok = false;
    const QStringView v = QStringView(S);
    if (v.isEmpty())
        return false;
    // After the sign only ASCII digits may follow, which rules out the white space toInt would
    // tolerate. toInt is then left to check the range: 2147483648 has only digits but still fails.
    const QStringView digits = (v.front() == u'+' || v.front() == u'-') ? v.mid(1) : v;
    if (digits.isEmpty())
        return false;
    for (QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    (void)v.toInt(&ok);
    return ok;
}

// Every character up to the space counts as blank, tabs and other control characters included; an
// empty word is blank too.
bool IsBlankWord(const QString &S)
{
    for (QChar c : S) {
        if (c.unicode() > ' ')
            return false;
    }
    return true;
}

QString Trimmed(const QString &S)
{
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && S.at(b).unicode() <= ' ')
        ++b;
    while (e > b && S.at(e - 1).unicode() <= ' ')
        --e;
    return S.mid(b, e - b);
}
} // namespace

void TPnrProvider::SetHotelRoomType(const QString &S)
{
    if (S.isEmpty())
        return;
    TTranslationManager &tm = Translate::TranslationManager();
    // The comparison is case-sensitive, so a lower-case letter leaves Category unchanged.
    switch (S.at(0).unicode()) {
    case 'A':
        Category = tm.LookupString(QStringLiteral("StrRoomDeluxe"), QStringLiteral("Deluxe"));
        break;
    case 'B':
        Category = tm.LookupString(QStringLiteral("StrRoomSuperior"), QStringLiteral("Superior"));
        break;
    case 'C':
        Category = tm.LookupString(QStringLiteral("StrRoomStandard"), QStringLiteral("Standard"));
        break;
    case 'D':
        Category = tm.LookupString(QStringLiteral("StrRoomMinimum"), QStringLiteral("Minimum"));
        break;
    case 'N':
        Category = tm.LookupString(QStringLiteral("StrRoomNonSmoking"), QStringLiteral("Non-Smoking"));
        break;
    default:
        break;
    }
}

void TPnrProvider::ParseAddressLine2(const QString &Address)
{
    QStringList words;
    QString word;
    // The added space ends the last word; without it that word would never reach the list.
    for (QChar c : Address + u' ') {
        if (c == u' ' || c == u'\r' || c == u'\n') {
            // Skips the empty words that double spaces or a CR LF pair produce, which would
            // otherwise upset the word count the layout depends on.
            if (!IsBlankWord(word))
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.isEmpty())
        return;

    const qsizetype n = words.size();
    if (n == 1) {
        AddrCity = words[0];
    } else if (n == 2) {
        // "Miami 33101" gives city and zip, while "New York" is a city of two words. The zip is
        // stored as text, so leading zeros survive.
        if (IsInteger(words[1])) {
            AddrCity = words[0];
            AddrZip = words[1];
        } else {
            AddrCity = words[0] + u' ' + words[1];
        }
    } else if (n == 3) {
        const qsizetype comma = words[0].indexOf(u',');
        // Without a comma the three words are taken as city, state and zip as they stand, and the
        // zip may contain letters.
        if (comma < 0) {
            AddrCity = words[0];
            AddrState = words[1];
            AddrZip = words[2];
        } else {
            // "Boston, MA 02110" gives Boston, MA and 02110. When the third word is not a number
            // it is added to the country instead.
            AddrCity = QString(words[0]).remove(comma, 1);
            AddrState = words[1];
            if (IsInteger(words[2]))
                AddrZip = words[2];
            else
                AddrCountry += u' ' + words[2];
        }
    } else {
        // With four or more words the last two are zip and state and the rest is the city: "Salt
        // Lake City UT 84101" gives the city Salt Lake City.
        AddrZip = words[n - 1];
        AddrState = words[n - 2];
        // Trimmed removes the space that the first round puts in front while AddrCity is still
        // empty.
        for (qsizetype i = 0; i < n - 2; ++i)
            AddrCity = Trimmed(AddrCity + u' ' + words[i]);
    }
    // State codes stay as given: some countries write theirs in mixed case.
    AddrCity = PnrText::CapitalizeWords(AddrCity);
    AddrCountry = PnrText::CapitalizeWords(AddrCountry);
}
