#include "platform/sql/SqlStatementLog.h"

#include "platform/sql/TSqlDecimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex g_sinkLock;
SqlStatementLog::TSink g_sink;

// Luhn check over 13 to 19 digits: what a payment card number looks like.
bool LooksLikeCardNumber(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return false;
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    bool dbl = false;
    for (int i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].digitValue();
        if (dbl) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        dbl = !dbl;
    }
    return sum % 10 == 0;
}

QString ValueText(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<TSqlDecimal>())
        return v.value<TSqlDecimal>().ToString();
    if (v.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return v.toString();
}

} // namespace

bool SqlStatementLog::IsSecretName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("PASSW|PSWD|PWD|PASSPHRASE|SECRET|HASH|KEK|CIPHER|KEY(VAL|BLOCK)?$|CCNO|CARDNO|CARDNUM|"
                       "CREDITCARD|ACCOUNTNO|ACCTNO|CVV|CVC|PIN$|TOKEN"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString SqlStatementLog::LoggedValue(const QString &name, const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (IsSecretName(name))
        return QStringLiteral("***");
    const QString text = ValueText(value);
    // A card number in a field not named for it (remarks, free text).
    if (LooksLikeCardNumber(text))
        return QStringLiteral("***");
    static const QRegularExpression embedded(QStringLiteral("\\b\\d(?:[ -]?\\d){12,18}\\b"));
    if (value.metaType().id() == QMetaType::QString && embedded.match(text).hasMatch()) {
        QString masked = text;
        auto it = embedded.globalMatch(text);
        QList<QRegularExpressionMatch> hits;
        while (it.hasNext())
            hits << it.next();
        for (int i = hits.size() - 1; i >= 0; --i)
            if (LooksLikeCardNumber(hits[i].captured()))
                masked.replace(hits[i].capturedStart(), hits[i].capturedLength(), QStringLiteral("***"));
        return masked;
    }
    return text;
}

QString SqlStatementLog::DescribeParams(const QStringList &names, const QVariantList &values)
{
    QStringList parts;
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = values.value(i);
        if (v.isNull())
            parts << QStringLiteral("[Param] %1=NULL").arg(names[i]);
        else
            parts << QStringLiteral("[Param] %1=%2").arg(names[i], LoggedValue(names[i], v));
    }
    return parts.join(QStringLiteral(", "));
}

void SqlStatementLog::SetSink(TSink sink)
{
    QMutexLocker lock(&g_sinkLock);
    g_sink = std::move(sink);
}

void SqlStatementLog::Write(const QString &line, int priority)
{
    TSink sink;
    {
        QMutexLocker lock(&g_sinkLock);
        sink = g_sink;
    }
    if (sink)
        sink(line, priority);
}
