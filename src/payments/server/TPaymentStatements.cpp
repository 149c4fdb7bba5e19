/*
 * Runs one statement in the caller's transaction after Prepare has bound the agency, expanded the
 * macros and logged the text. Exec adds a check of the row links before it writes; Rows goes
 * straight to the select.
 */
#include "payments/server/TPaymentStatements.h"

#include "framework/server/TdmBaseDataSnap.h"
#include "platform/sql/TSqlTransaction.h"

#include <QStringList>

TPaymentStatements::TPaymentStatements(TdmBaseDataSnap &Module, TSqlTransaction &Work, qint64 AgencyNo)
    : m_module(Module), m_work(Work), m_agencyNo(AgencyNo)
{
}

QString TPaymentStatements::Prepare(const QString &SQL, QVariantMap &Params)
{
    // Replaces an AgencyNo the caller may have put in, so the agency given to the constructor is
    // the one bound.
    Params.insert(QStringLiteral("AgencyNo"), m_agencyNo);
    const QString text = m_module.ExpandMacros(SQL);
    if (TdmBaseDataSnap::LogKeeps(0)) {
        QStringList values;
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            values << it.key() + QLatin1Char('=') + (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
        m_module.LogMessage(text + QStringLiteral(" [") + values.join(QStringLiteral(", ")) + QLatin1Char(']'), 0);
    }
    return text;
}

qint64 TPaymentStatements::Exec(const QString &SQL, QVariantMap Params)
{
    // Params is this method's own copy: Prepare adds to it without changing the caller's map.
    const QString text = Prepare(SQL, Params);
    // A row written links only rows of the session's agency.
    m_module.RequireAgencyLinks(m_work, text, Params);
    return m_work.Execute(text, Params);
}

QList<QVariantList> TPaymentStatements::Rows(const QString &SQL, QVariantMap Params)
{
    const QString text = Prepare(SQL, Params);
    return m_work.SelectRows(text, Params);
}
