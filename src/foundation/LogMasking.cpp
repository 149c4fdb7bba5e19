/*
 * Replaces password values and card numbers in text with masks. Each masker runs a cheap scan
 * first and returns the text as it is when nothing can match, and only then uses its regular
 * expressions. MaskSecrets chains the two.
 */
#include "foundation/LogMasking.h"

#include "foundation/CreditCardFuncs.h"

#include <QRegularExpression>

namespace
{
// Cheap tests first: most lines hold neither a long digit run nor a password key.
bool mayHoldCard(const QString &text)
{
    // Blanks and dashes do not end a run, so "4111 1111 1111 1" reaches 13; another character
    // starts the count again.
    int run = 0;
    for (QChar c : text) {
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            if (++run >= 13)
                return true;
        } else if (c != u' ' && c != u'-') {
            run = 0;
        }
    }
    return false;
}

bool mayHoldPassword(const QString &text)
{
    return text.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
}
} // namespace

namespace LogMasking
{
QString MaskPasswords(const QString &text)
{
    if (!mayHoldPassword(text))
        return text;
    // Never destroyed: lines may still be logged while the program exits.
    static const auto *keyValue = new QRegularExpression(
        QStringLiteral("((?:password|passwd|pwd)[a-z0-9_]*[\"']?\\s*[=:]\\s*[\"']?)([^\\s;,&\"'<>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const auto *commandLine =
        new QRegularExpression(QStringLiteral("(-password\\s+)([^\\s<>]+)"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The key and its quote are kept: "pwd=abc;" becomes "pwd=<XXXX>;". A value cannot start with
    // "<", so masking a text twice changes nothing more.
    out.replace(*keyValue, QStringLiteral("\\1<XXXX>"));
    out.replace(*commandLine, QStringLiteral("\\1<XXXX>"));
    return out;
}

QString MaskCardNumbers(const QString &text)
{
    if (!mayHoldCard(text))
        return text;
    // The bounds on both sides keep a plain run of 20 digits from matching in part.
    static const auto *card = new QRegularExpression(QStringLiteral("(?<![0-9])[0-9](?:[ -]?[0-9]){12,18}(?![0-9])"));
    QString out;
    qsizetype last = 0;
    auto it = card->globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString digits = CreditCardFuncs::CardDigitsOnly(m.captured());
        // Leaving last alone lets the next append copy this number unmasked.
        if (!CreditCardFuncs::IsValidCardNumber(digits, false))
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += CreditCardFuncs::MaskCardNumber(digits);
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString MaskSecrets(const QString &text)
{
    return MaskCardNumbers(MaskPasswords(text));
}
} // namespace LogMasking
