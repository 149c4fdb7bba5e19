#pragma once

#include <QStringList>
#include <QVariant>

#include <functional>

// Statement log lines. The layer does not log by itself: the program hands
// it a sink (the debug log) that also masks card numbers. Values of
// parameters that carry secrets (passwords, hashes, keys, card data) never
// reach the sink, and every line passes the sink's masking first.
namespace SqlStatementLog {

struct TSink
{
    // Takes a finished line at the log priority.
    std::function<void(const QString &line, int priority)> Write;
    // Masks card numbers and the like inside a value or statement text.
    std::function<QString(const QString &text)> Mask;
};

// Replaces the sink; a sink without Write drops every line.
void SetSink(TSink sink);
bool HasSink();

// True when a parameter of this name holds a secret or card data.
bool IsSecretName(const QString &name);
// Value as it may be logged: "NULL", "<XXXX>" for secrets, else the value
// through the sink's masking.
QString LoggedValue(const QString &name, const QVariant &value);
// "[Param] NAME=value, [Param] OTHER=NULL"
QString DescribeParams(const QStringList &names, const QVariantList &values);

// The line, masked, to the sink at the priority; nothing without a sink.
void Write(const QString &line, int priority);

}
