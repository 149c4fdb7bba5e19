#pragma once

#include <QStringList>
#include <QVariant>

// Statement log lines for the debug log. Values of parameters that carry
// secrets (passwords, hashes, keys, card data) never reach the log, and
// card numbers inside other values are shown masked.
namespace SqlStatementLog {

// True when a parameter of this name holds a secret or card data.
bool IsSecretName(const QString &name);
// Value as it may be logged: "NULL", "<XXXX>" for secrets, else the value
// with card numbers masked.
QString LoggedValue(const QString &name, const QVariant &value);
// "[Param] NAME=value, [Param] OTHER=NULL"
QString DescribeParams(const QStringList &names, const QVariantList &values);

// To the process debug log at the priority.
void Write(const QString &line, int priority);

}
