#pragma once

#include "platform/transport/TTransportValue.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class TClientDataSet;
class TDataSet;
class TParams;

// How each type of a server-method parameter or result travels as a
// transport value, the same way on the client and the server side.
// Parameter lists and datasets travel as dataset JSON; a null list or
// dataset travels as null. Readers raise ETransportTypeError when a value of
// another kind arrives at a position; null reads as the type's empty value.
namespace TransportValues
{
// Raises ETransportProtocolError when fewer arguments arrive than Method declares.
void CheckArgCount(const TTransportValues &Args, int Count, const QString &Method);

TTransportValue FromText(const QString &Value);
// Text; a parameter list, dataset or object sent where text is expected
// reads as its JSON text, null as empty.
QString ToText(const TTransportValue &Value);

TTransportValue FromInt16(qint16 Value);
qint16 ToInt16(const TTransportValue &Value);
TTransportValue FromInt32(qint32 Value);
qint32 ToInt32(const TTransportValue &Value);
TTransportValue FromInt64(qint64 Value);
qint64 ToInt64(const TTransportValue &Value);
TTransportValue FromBoolean(bool Value);
bool ToBoolean(const TTransportValue &Value);
TTransportValue FromDouble(double Value);
double ToDouble(const TTransportValue &Value);
TTransportValue FromDateTime(const QDateTime &Value);
QDateTime ToDateTime(const TTransportValue &Value);
// Null, text, boolean, 32- and 64-bit integers, doubles, date-times and
// byte arrays keep their kind; anything else travels as its text.
TTransportValue FromVariant(const QVariant &Value);
QVariant ToVariant(const TTransportValue &Value);

TTransportValue FromParams(const TParams *Value);
TTransportValue FromParams(const TParams &Value);
TTransportValue FromParams(const std::unique_ptr<TParams> &Value);
// Null for a null value or an empty text.
std::unique_ptr<TParams> ToParams(const TTransportValue &Value);

TTransportValue FromDataset(TDataSet *Value);
TTransportValue FromDataset(TDataSet &Value);
TTransportValue FromDataset(const std::unique_ptr<TClientDataSet> &Value);
std::unique_ptr<TClientDataSet> ToDataset(const TTransportValue &Value);

// Objects: a client dataset travels as its dataset JSON; any other object
// as {"className", "name"}, read back as a plain object of that name.
TTransportValue FromObject(TClientDataSet *Value);
void ToObject(const TTransportValue &Value, std::unique_ptr<TClientDataSet> &Target);
TTransportValue FromObject(const QObject *Value);
void ToObject(const TTransportValue &Value, std::unique_ptr<QObject> &Target);
}
