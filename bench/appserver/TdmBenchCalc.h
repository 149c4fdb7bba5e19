#pragma once

#include <QString>

// A server module with one small method; the application server runs it
// after login like any other.
class TdmBenchCalc
{
public:
    qint64 Add(qint64 A, qint32 B) { return A + B; }

    void Initialize() {}
    void Finalize() {}
    void GrabDatabaseConnection(const QString &) {}
    void ReleaseDatabaseConnection(const QString &) {}
    qint64 GetNewRecNo() { return 0; }
    QString GetExceptionMsg() const { return {}; }
    qint32 GetExceptionSQLCode() const { return 0; }
};
