#pragma once

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QDateTime>
#include <QVariant>

#include <memory>

VESKO_EXCEPTION(ETestEchoFailure, Exception);

// A server module with one method per kind of value, reached through the
// generated dispatch in the tests.
class TdmTestEcho
{
public:
    QString Echo(const QString &Value) { ++calls; return Value; }
    bool Swap(QString &A, qint64 &B, bool Flag)
    {
        ++calls;
        A = A + QStringLiteral("!");
        B = B - 1;
        return !Flag;
    }
    int CountParams(const TParams *Params) { ++calls; return Params ? Params->Count() : -1; }
    std::unique_ptr<TClientDataSet> Rows(int Count, const QDateTime &Stamp);
    void Fail(const QString &Message) { ++calls; throw ETestEchoFailure(Message); }
    double EchoVariant(QVariant &Value)
    {
        ++calls;
        const double d = Value.toDouble();
        Value = QVariant(Value.toString() + QStringLiteral("+"));
        return d;
    }
    qint64 BagRows(TClientDataSet *Bag) { ++calls; return Bag ? Bag->RecordCount() : -1; }
    int CallCount() const { return calls; }

    // The family every module carries; the server never lets a client reach
    // the life-cycle ones.
    void Initialize() { ++refCount; }
    void Finalize() { --refCount; }
    void GrabDatabaseConnection(const QString &) {}
    void ReleaseDatabaseConnection(const QString &) {}
    qint64 GetNewRecNo() { return ++recNo; }
    QString GetExceptionMsg() const { return QString::number(refCount); }
    qint64 GetExceptionSQLCode() const { return 0; }

    int calls = 0;
    int refCount = 0;
    qint64 recNo = 1000;
};

// A provider-kind module; its transaction methods are the server's own.
class TdmTestEditor : public TdmTestEcho
{
public:
    void StartTransaction(const QString &) {}
    void CommitTransaction() {}
    void RollbackTransaction() {}
    void DeleteRecord(qint64 RecNo) { deleted = RecNo; }
    qint64 deleted = 0;
};
