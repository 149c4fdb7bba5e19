/*
 * Builds statement log lines and passes them to a sink the program installs. DescribeParams turns
 * each value into text through LoggedValue, which hides values by parameter name and masks the
 * rest; Write masks the whole line and hands it on. The sink is shared between threads: the lock
 * covers only swapping or copying its pointer, so the callbacks run outside it.
 */
#include "platform/sql/SqlStatementLog.h"

#include "platform/sql/TSqlDecimal.h"

#include <QDateTime>
#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace {

std::mutex g_sinkLock;
std::shared_ptr<const SqlStatementLog::TSink> g_sink;

// A copy, so that a sink replaced meanwhile stays alive while it is used.
std::shared_ptr<const SqlStatementLog::TSink> CurrentSink()
{
    std::lock_guard lock(g_sinkLock);
    return g_sink;
}

QString Masked(const SqlStatementLog::TSink *sink, const QString &text)
{
    return sink && sink->Mask ? sink->Mask(text) : text;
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

void SqlStatementLog::SetSink(TSink sink)
{
    // A sink with only Mask is kept: HasSink then says false, yet LoggedValue still masks with it.
    auto next = sink.Write || sink.Mask ? std::make_shared<const TSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(g_sinkLock);
    g_sink = std::move(next);
}

bool SqlStatementLog::HasSink()
{
    const auto sink = CurrentSink();
    return sink && sink->Write;
}

bool SqlStatementLog::IsSecretName(const QString &name)
{
    // KEY, KEYVAL, KEYBLOCK and PIN count only at the end of a name, the others anywhere: APIKEY
    // is secret, KEYWORD and SHIPPING are not.
    static const QRegularExpression re(
        QStringLiteral("PASSW|PSWD|PWD|PASSPHRASE|SECRET|HASH|KEK|CIPHER|KEY(VAL|BLOCK)?$|CCNO|CARDNO|CARDNUM|"
                       "CREDITCARD|ACCOUNTNO|ACCTNO|CVV|CVC|PIN$|TOKEN"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString SqlStatementLog::LoggedValue(const QString &name, const QVariant &value)
{
    // Tested before the name, so a null password shows as NULL.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (IsSecretName(name))
        return QStringLiteral("<XXXX>");
    return Masked(CurrentSink().get(), ValueText(value));
}

QString SqlStatementLog::DescribeParams(const QStringList &names, const QVariantList &values)
{
    QStringList parts;
    // The names set the count; a value missing at the end reads as an invalid QVariant and shows
    // as NULL.
    for (int i = 0; i < names.size(); ++i)
        parts << QStringLiteral("[Param] %1=%2").arg(names[i], LoggedValue(names[i], values.value(i)));
    return parts.join(QStringLiteral(", "));
}

void SqlStatementLog::Write(const QString &line, int priority)
{
    const auto sink = CurrentSink();
    if (sink && sink->Write)
        sink->Write(Masked(sink.get(), line), priority);
}
