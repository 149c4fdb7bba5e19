#pragma once

#include <QStringList>
#include <QVariant>
#include <functional>

// Text of statement log lines. Values of parameters that carry secrets
// (passwords, hashes, keys) or card numbers never reach the log.
namespace SqlStatementLog {

// True when a parameter of this name holds a secret or a card number.
bool IsSecretName(const QString &name);
// Value as it may be logged: "NULL", the value, or a masked form.
QString LoggedValue(const QString &name, const QVariant &value);
// "[Param] NAME=value, [Param] OTHER=NULL"
QString DescribeParams(const QStringList &names, const QVariantList &values);

// Where lines go. Until set they go to the debug logger of the program.
using TSink = std::function<void(const QString &line, int priority)>;
void SetSink(TSink sink);
void Write(const QString &line, int priority);

}
