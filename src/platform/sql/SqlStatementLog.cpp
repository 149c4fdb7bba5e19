#include "platform/sql/SqlStatementLog.h"

#include "foundation/DebugLog.h"
#include "foundation/LogMasking.h"
#include "platform/sql/TSqlDecimal.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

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
        return QStringLiteral("<XXXX>");
    return LogMasking::MaskCardNumbers(ValueText(value));
}

QString SqlStatementLog::DescribeParams(const QStringList &names, const QVariantList &values)
{
    QStringList parts;
    for (int i = 0; i < names.size(); ++i)
        parts << QStringLiteral("[Param] %1=%2").arg(names[i], LoggedValue(names[i], values.value(i)));
    return parts.join(QStringLiteral(", "));
}

void SqlStatementLog::Write(const QString &line, int priority)
{
    DebugLog().AddPriority(line, priority);
}
