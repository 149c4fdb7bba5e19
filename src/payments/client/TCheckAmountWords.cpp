/*
 * Spells check amounts in English or Spanish words from a value in cents. The whole part is broken
 * into millions, thousands and the rest, and the helpers append the words for each group to one
 * string; the cents follow as digits over 100. Each helper picks its own digits out of the number
 * it is given, so callers may pass the full number. Word ends every word with a space, so the
 * results end in a space too.
 */
#include "payments/client/TCheckAmountWords.h"

#include <QStringList>

namespace {

// The tables are indexed by digit. Entry 0 is a placeholder that the code skips, since appending
// it would still add a space.
const char *const EnUnits[] = {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
const char *const EnTens[] = {"", "Ten", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
// Indexed by the number less 10, so 11 is entry 1. Ten itself comes from the tens table.
const char *const EnTeens[] = {"", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen",
                               "Eighteen", "Nineteen"};

const char *const EsUnits[] = {"", "Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis", "Siete", "Ocho", "Nueve"};
const char *const EsTens[] = {"", "Diez", "Veinte", "Treinta", "Cuarenta", "Cincuenta", "Sesenta", "Setenta",
                              "Ochenta", "Noventa"};
const char *const EsTeens[] = {"", "Once", "Doce", "Trece", "Catorce", "Quince", "Dieciséis", "Diecisiete",
                               "Dieciocho", "Diecinueve"};
const char *const EsTwenties[] = {"", "Veintiuno", "Veintidós", "Veintitrés", "Veinticuatro", "Veinticinco",
                                  "Veintiséis", "Veintisiete", "Veintiocho", "Veintinueve"};
const char *const EsHundreds[] = {"", "Ciento", "Doscientos", "Trescientos", "Cuatrocientos", "Quinientos",
                                  "Seiscientos", "Setecientos", "Ochocientos", "Novecientos"};

// The tables hold accented letters, hence the decoding from UTF-8.
void Word(QString &Text, const char *W)
{
    Text += QString::fromUtf8(W) + QLatin1Char(' ');
}

void EnTensUnits(QString &Text, qint64 X)
{
    const qint64 r = X % 100;
    // 11 to 19 have words of their own and must be caught before the digits are split; 42 goes on
    // to give "Forty Two ".
    if (r >= 11 && r <= 19) {
        Word(Text, EnTeens[r - 10]);
        return;
    }
    if (r / 10 != 0)
        Word(Text, EnTens[r / 10]);
    if (r % 10 != 0)
        Word(Text, EnUnits[r % 10]);
}

void EnHundreds(QString &Text, qint64 X)
{
    const qint64 h = (X / 100) % 10;
    if (h > 0) {
        Word(Text, EnUnits[h]);
        Word(Text, "Hundred");
    }
}

// The whole number in words; the millions are spelled in full (a count of
// millions of a thousand or more spells its own thousands).
QString EnWhole(qint64 N)
{
    // 1234567 gives "One Million ", then 234 as "Two Hundred Thirty Four Thousand ", then "Five
    // Hundred Sixty Seven ". Zero gives an empty string, which English relies on.
    QString text;
    const qint64 m = N / 1000000;
    if (m > 0) {
        text += EnWhole(m);
        Word(text, "Million");
    }
    const qint64 t = (N % 1000000) / 1000;
    if (t > 0) {
        EnHundreds(text, t);
        EnTensUnits(text, t);
        Word(text, "Thousand");
    }
    EnHundreds(text, N);
    EnTensUnits(text, N);
    return text;
}

void EsTensUnits(QString &Text, qint64 X)
{
    const qint64 r = X % 100;
    if (r >= 11 && r <= 19) {
        Word(Text, EsTeens[r - 10]);
        return;
    }
    // 21 to 29 are single words in Spanish, while 20 falls through to the tens table.
    if (r >= 21 && r <= 29) {
        Word(Text, EsTwenties[r - 20]);
        return;
    }
    if (r / 10 != 0) {
        Word(Text, EsTens[r / 10]);
        // The joining "y" stands only between a ten and a unit: 31 gives "Treinta y Uno ", 30 just
        // "Treinta ".
        if (r % 10 != 0)
            Word(Text, "y");
    }
    if (r % 10 != 0)
        Word(Text, EsUnits[r % 10]);
}

void EsHundredsWord(QString &Text, qint64 X)
{
    // Compares the full value, not its last three digits: 100 gives "Cien" and 150 "Ciento
    // Cincuenta".
    if (X == 100) {
        Text += QStringLiteral(" Cien ");
        return;
    }
    const qint64 h = (X / 100) % 10;
    if (h != 0)
        Word(Text, EsHundreds[h]);
}

QString EsWhole(qint64 N)
{
    QString text;
    const qint64 m = N / 1000000;
    if (m == 1)
        Word(text, "Millón");
    else if (m > 1) {
        text += EsWhole(m);
        Word(text, "Millón");
    }
    // One thousand is "Mil" with no "Uno" before it; 2500 takes the other path and gives "Dos Mil
    // Quinientos ".
    if (N >= 1000 && N <= 1999)
        Word(text, "Mil");
    else {
        const qint64 t = (N % 1000000) / 1000;
        if (t > 0) {
            EsHundredsWord(text, t);
            EsTensUnits(text, t);
            Word(text, "Mil");
        }
    }
    EsHundredsWord(text, N);
    EsTensUnits(text, N);
    return text;
}

// The sign is dropped, so a payment stored as negative reads the same as a positive one.
qint64 Absolute(qint64 Cents)
{
    return Cents < 0 ? -Cents : Cents;
}

} // namespace

QString TCheckAmountWords::English(qint64 Cents)
{
    const qint64 a = Absolute(Cents);
    const qint64 d = a / 100, c = a % 100;
    QString text = EnWhole(d);
    // 12345 gives "One Hundred Twenty Three and 45/100's ". Below one whole unit the "and" is left
    // out, so 50 gives "50/100's ", and 0 gives an empty string.
    if (c > 0) {
        if (!text.isEmpty())
            text += QStringLiteral("and ");
        text += QString::number(c) + QStringLiteral("/100's ");
    }
    return text;
}

QString TCheckAmountWords::Spanish(qint64 Cents)
{
    const qint64 a = Absolute(Cents);
    // Unlike English, the cents are written even when they are 0: 500 gives "Cinco 0/100 ".
    return EsWhole(a / 100) + QString::number(a % 100) + QStringLiteral("/100 ");
}

QString TCheckAmountWords::InLanguage(qint64 Cents, int Language)
{
    // Any language number other than 2 falls back to English.
    return Language == 2 ? Spanish(Cents) : English(Cents);
}

QString TCheckAmountWords::DigitWord(qint64 Cents, qint64 Place)
{
    const qint64 d = Absolute(Cents) / 100;
    // Places above the leading digit are filled with asterisks. For 50700 cents, place 1000 gives
    // asterisks, place 100 "Five" and place 10 "Zero". Testing Place first also prevents a
    // division by 0.
    if (Place <= 0 || d / Place == 0)
        return QStringLiteral("**********");
    const qint64 digit = (d / Place) % 10;
    return digit == 0 ? QStringLiteral("Zero") : QString::fromUtf8(EnUnits[digit]);
}
