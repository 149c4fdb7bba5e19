#include "foundation/log/LogMasking.h"

#include "foundation/text/CreditCardFuncs.h"

#include <QRegularExpression>
#include <QVarLengthArray>

namespace
{
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Characters people write between the groups of a card number.
bool isGroupSeparator(QChar c)
{
    return c == u' ' || c == u'-' || c == u'.' || c == u'/';
}

// Cheap tests first: most lines hold neither a long digit run nor a password key.
bool mayHoldCard(const QString &text)
{
    int run = 0;
    for (QChar c : text) {
        if (isDigit(c)) {
            if (++run >= 13)
                return true;
        } else if (!isGroupSeparator(c)) {
            run = 0;
        }
    }
    return false;
}

struct TDigitGroup
{
    qsizetype Start = 0;
    qsizetype End = 0; // one past the last digit
    qsizetype Size() const { return End - Start; }
};

// The digit groups from Start on, each joined to the next by up to three
// separators ("4111 - 1111").
QVarLengthArray<TDigitGroup, 8> digitGroups(const QString &text, qsizetype Start)
{
    QVarLengthArray<TDigitGroup, 8> groups;
    qsizetype p = Start;
    for (;;) {
        const qsizetype s = p;
        while (p < text.size() && isDigit(text[p]))
            ++p;
        groups.append({s, p});
        qsizetype next = p;
        while (next < text.size() && next - p < 3 && isGroupSeparator(text[next]))
            ++next;
        if (next == p || next >= text.size() || !isDigit(text[next]))
            return groups;
        p = next;
    }
}

// The digits of groups First..Last when they can be a card number: 13 to 19
// digits passing the mod-10 check, not starting with 0 (zero-padded numbers
// are record numbers), and, written in groups, no group shorter than three
// (so "2026/12/13 ..." and "1.5 ..." stay dates and amounts).
QString cardDigits(const QString &text, const QVarLengthArray<TDigitGroup, 8> &groups, qsizetype First, qsizetype Last)
{
    QString digits;
    for (qsizetype g = First; g <= Last; ++g) {
        if (First != Last && groups[g].Size() < 3)
            return {};
        digits += QStringView(text).mid(groups[g].Start, groups[g].Size());
        if (digits.size() > 19)
            return {};
    }
    if (digits.size() < 13 || digits[0] == u'0' || !CreditCardFuncs::IsValidCardNumber(digits, false))
        return {};
    return digits;
}

bool mayHoldPassword(const QString &text)
{
    // One pass over plain ASCII (every log line goes through here); other
    // text takes Qt's case folding.
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; };
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] >= 0x80)
            return text.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
                   text.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
        if (lower(c[i]) != u'p')
            continue;
        if (i + 3 < n && lower(c[i + 1]) == u'a' && lower(c[i + 2]) == u's' && lower(c[i + 3]) == u's')
            return true;
        if (i + 2 < n && lower(c[i + 1]) == u'w' && lower(c[i + 2]) == u'd')
            return true;
    }
    return false;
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
    out.replace(*keyValue, QStringLiteral("\\1<XXXX>"));
    out.replace(*commandLine, QStringLiteral("\\1<XXXX>"));
    return out;
}

namespace
{
QString maskCardsOutsideGuids(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) {
            ++i;
            continue;
        }
        const auto groups = digitGroups(text, i);
        // Whole groups only, the longest card from each group on.
        for (qsizetype first = 0; first < groups.size();) {
            qsizetype last = groups.size() - 1;
            QString digits;
            for (; last >= first && digits.isEmpty(); --last)
                digits = cardDigits(text, groups, first, last);
            if (digits.isEmpty()) {
                ++first;
                continue;
            }
            ++last;
            out += QStringView(text).mid(copied, groups[first].Start - copied);
            out += CreditCardFuncs::MaskCardNumber(digits);
            copied = groups[last].End;
            first = last + 1;
        }
        i = groups.back().End;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}
} // namespace

QString MaskCardNumbers(const QString &text)
{
    if (!mayHoldCard(text))
        return text;
    // A session or record GUID often holds a run of digit groups that passes
    // the mod-10 check ("39221417-7625-418A..."); masking it would break the
    // log line's link to its session, so GUIDs are left whole.
    static const auto *guid = new QRegularExpression(
        QStringLiteral("\\b[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\b"));
    if (!text.contains(u'-'))
        return maskCardsOutsideGuids(text);
    QString out;
    qsizetype from = 0;
    for (auto it = guid->globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += maskCardsOutsideGuids(text.mid(from, m.capturedStart() - from));
        out += m.capturedView();
        from = m.capturedEnd();
    }
    if (from == 0)
        return maskCardsOutsideGuids(text);
    out += maskCardsOutsideGuids(text.mid(from));
    return out;
}

QString MaskSecrets(const QString &text)
{
    return MaskCardNumbers(MaskPasswords(text));
}

QString MaskSecretsForColumn(const QString &text, qsizetype width)
{
    const QString masked = MaskSecrets(text);
    return masked.size() > width ? masked.left(width) : masked;
}
} // namespace LogMasking
