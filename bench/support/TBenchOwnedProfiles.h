#pragma once

#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QSet>

#include <memory>

// The hand-written side's check that a profile a row links to is not another
// agency's: one prepared look-up, and a profile found to be the agency's own
// is not asked again (its owner never changes).
class TBenchOwnedProfiles
{
public:
    TBenchOwnedProfiles(TSqlTransaction &Transaction, qint64 AgencyNo)
        : m_agency(AgencyNo),
          m_owner(Transaction.Prepare(QStringLiteral("select Agency_LinkNo from Profile where ProfileNo=:P")))
    {
    }

    // False for a profile of another agency; a missing one passes.
    bool Owned(qint64 ProfileNo)
    {
        if (m_owned.contains(ProfileNo))
            return true;
        m_owner->SetParam(QStringLiteral("P"), ProfileNo);
        TSqlResult &r = m_owner->Open();
        if (!r.Next())
            return true;
        if (r.Row().value(0).toLongLong() != m_agency)
            return false;
        m_owned.insert(ProfileNo);
        return true;
    }

private:
    qint64 m_agency;
    std::unique_ptr<TSqlStatement> m_owner;
    QSet<qint64> m_owned;
};
