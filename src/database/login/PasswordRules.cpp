/*
 * Checks a password a user chose against rules that grow with a strength number, and makes
 * temporary passwords at random. A check either returns or throws with the text for the user at
 * the first rule broken, so the order of the tests decides which text is shown. Generation draws
 * candidates until one passes the word filter; it does not go through the strength check.
 */
#include "database/login/PasswordRules.h"

#include "database/login/VeskoLoginExceptions.h"
#include "platform/crypto/CryptoRandom.h"

#include <QSet>
#include <QStringList>

namespace
{
const QString kBlacklistedPrefix = QStringLiteral("ZIVIRADU");
const QString kAlphabet = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ23456789!@#$%^&*()_-~");
constexpr int kGeneratedLength = 15;

const QStringList &WordFilter()
{
    static const QStringList words = {
        "ASS",  "A55",  "A5S",  "AS5",  "4S",   "45",   "BITCH", "B1TCH", "BOOB", "B0OB", "BO0B", "B00B",
        "CUNT", "CVNT", "DICK", "D1CK", "DIC",  "D1C",  "DIK",   "D1K",   "GAY",  "G4Y",  "FAG",  "F4G",
        "FU",   "FV",   "JERK", "KUNT", "KVNT", "POOP", "P0OP",  "PO0P",  "P00P", "PORN", "P0RN", "PUS",
        "PU5",  "PU",   "PV",   "5EX",  "SEX",  "5H1T", "5HIT",  "SH1T",  "SHIT", "SUCK", "SVCK", "5UCK",
        "5VCK", "SUX",  "SVX",  "5UX",  "5VX",  "T1T",  "TIT",   "TURD",  "USC"};
    return words;
}

[[noreturn]] void Refuse(const char *Text)
{
    throw EVeskoDatabasePasswordChangeException(QString::fromLatin1(Text));
}

bool IsAsciiUpper(QChar C) { return C >= QLatin1Char('A') && C <= QLatin1Char('Z'); }
bool IsAsciiLower(QChar C) { return C >= QLatin1Char('a') && C <= QLatin1Char('z'); }
bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }
}

bool PasswordRules::IsSpecialCharacter(QChar C)
{
    // 33 to 126 holds 94 characters; without the 62 letters and digits and the two quotes, 30
    // remain.
    const ushort u = C.unicode();
    if (u < 33 || u > 126)
        return false;
    if (C == QLatin1Char('"') || C == QLatin1Char('\''))
        return false;
    return !IsAsciiUpper(C) && !IsAsciiLower(C) && !IsAsciiDigit(C);
}

void PasswordRules::CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength)
{
    if (Password.isEmpty() || (Strength > 0 && Password.size() < 7))
        Refuse("Password Not Long Enough");
    const QString upper = Password.toUpper();
    // Tested at every strength and on the upper-cased text, so "ziviradu1" is refused by its first
    // eight characters.
    if (upper == LoginName || upper.left(kBlacklistedPrefix.size()) == kBlacklistedPrefix)
        Refuse("Password Is Blacklisted");
    if (Strength <= 0)
        return;

    bool letter = false, digit = false;
    // The upper-cased text lets one test find letters of both cases: "abc1234" passes, "abcdefg"
    // has no digit.
    for (QChar c : upper) {
        letter = letter || IsAsciiUpper(c);
        digit = digit || IsAsciiDigit(c);
    }
    if (!letter || !digit)
        Refuse("Password Needs To Be Alpha And Numeric");
    if (Strength == 1)
        return;

    bool hasUpper = false, hasLower = false, hasSpecial = false;
    for (QChar c : Password) {
        hasUpper = hasUpper || IsAsciiUpper(c);
        hasLower = hasLower || IsAsciiLower(c);
        hasSpecial = hasSpecial || IsSpecialCharacter(c);
    }
    if (!hasUpper)
        Refuse("Password Needs To Have At Least One Uppercase Character");
    if (!hasLower)
        Refuse("Password Needs To Have At Least One Lowercase Character");
    if (!hasSpecial)
        Refuse("Password Needs At Least One Special Character");
    QSet<QChar> seen;
    // Reading the upper-cased text makes "a" and "A" the same character here.
    for (QChar c : upper) {
        if (seen.contains(c))
            Refuse("Password Cannot Have Any Repeating Characters");
        seen.insert(c);
    }
}

bool PasswordRules::ContainsFilteredWord(const QString &Text)
{
    QString plain = Text;
    // The generator's alphabet has a hyphen, so "4-s" must be read as "4S" to be found.
    plain.remove(QLatin1Char('-'));
    plain = plain.toUpper();
    for (const QString &word : WordFilter())
        if (plain.contains(word))
            return true;
    return false;
}

QString PasswordRules::GeneratePassword()
{
    // Short entries such as "FU" can turn up by chance, so a refused candidate is simply drawn
    // again.
    for (;;) {
        const QString candidate = CryptoRandom::DistinctCharacters(kAlphabet, kGeneratedLength);
        if (!ContainsFilteredWord(candidate))
            return candidate;
    }
}
