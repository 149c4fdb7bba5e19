#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TdmBaseDataSnap;
class TSqlTransaction;

// Statements of a payment server module inside its open transaction: each
// text goes through the session's SQL macros, is bound with the session's
// agency as AgencyNo and is logged with its parameters.
class TPaymentStatements
{
public:
    TPaymentStatements(TdmBaseDataSnap &Module, TSqlTransaction &Work, qint64 AgencyNo);

    qint64 Exec(const QString &SQL, QVariantMap Params = {});
    QList<QVariantList> Rows(const QString &SQL, QVariantMap Params = {});
    qint64 AgencyNo() const { return m_agencyNo; }

private:
    QString Prepare(const QString &SQL, QVariantMap &Params);

    TdmBaseDataSnap &m_module;
    TSqlTransaction &m_work;
    qint64 m_agencyNo;
};
