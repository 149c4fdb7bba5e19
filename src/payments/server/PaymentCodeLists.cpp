/*
 * Parses a code list into separate values and builds a bound SQL condition from them. Codes strips
 * the list's syntax and checks each item, and Condition hands the values to
 * ServerSQL::BoundInList, which receives Params to bind them in.
 */
#include "payments/server/PaymentCodeLists.h"

#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"

#include <QRegularExpression>

namespace PaymentCodeLists
{
QVariantList Codes(const QString &List, bool Numeric, const QString &Caption, bool &Negate)
{
    QString text = List.trimmed();
    Negate = false;
    if (text.startsWith(QLatin1String("<>"))) {
        Negate = true;
        text = text.mid(2).trimmed();
    } else {
        static const QRegularExpression form(QStringLiteral("^(not\\s+)?in\\s*\\((.*)\\)$"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = form.match(text);
        if (m.hasMatch()) {
            // For " Not In ('3','4')" the first group holds "Not ", so Negate becomes true and the
            // text left to split is "'3','4'". A plain "1,2" matches neither form and is split as
            // it stands.
            Negate = !m.captured(1).isEmpty();
            text = m.captured(2);
        }
    }
    QVariantList codes;
    // Tested before splitting, since splitting an empty text would still give one empty item. A
    // quoted '' is not empty here and does become a code.
    if (text.trimmed().isEmpty())
        return codes;
    for (QString item : text.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2);
        if (Numeric) {
            bool ok = false;
            const qint64 n = item.toLongLong(&ok);
            // An empty item fails as well, so a numeric "1,,2" raises the exception.
            if (!ok)
                throw Exception(QStringLiteral("Invalid %1: %2").arg(Caption, item));
            codes << n;
        } else {
            static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9]{0,10}$"));
            if (!code.match(item).hasMatch())
                throw Exception(QStringLiteral("Invalid %1: %2").arg(Caption, item));
            codes << item;
        }
    }
    return codes;
}

QString Condition(const QString &Column, const QString &List, const QString &ParamName, bool Numeric,
                  const QString &Caption, QVariantMap &Params)
{
    bool negate = false;
    const QVariantList codes = Codes(List, Numeric, Caption, negate);
    // No codes means no restriction, even for a bare "<>", and Params is left untouched.
    if (codes.isEmpty())
        return {};
    return QLatin1Char('(') + ServerSQL::BoundInList(Column, ParamName, codes, negate, Params) + QLatin1Char(')');
}
} // namespace PaymentCodeLists
