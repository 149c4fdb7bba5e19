#include "ledger/server/TdmServerPurgeJE.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "ledger/server/TdmServerJE.h"
#include "platform/dataset/Field.h"

#include <cstdlib>

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgeJE)

namespace {

// The net of the purged entries per account and branch, in the accounts'
// normal sign, from the session agency's entries and categories only.
QString TotalsSQL(const QString &BranchCondition)
{
    return QStringLiteral("select jd.gl_linkno, jd.branch_linkno, sum(jd.amount) amount, gc.postrule "
                          "from je j "
                          "join jedtl jd on jd.jerecord_linkno=j.jerecordno "
                          "left join glcategory gc on gc.agency_linkno=j.agency_linkno and "
                          "jd.gl_linkno between gc.minglno and gc.maxglno "
                          "where j.agency_linkno=:AgencyNo and j.creationdate<=:Date and j.postdate is not null and "
                          "j.jetype_linkno=1 and jd.gl_linkno is not null and %1 "
                          "group by jd.gl_linkno, jd.branch_linkno, gc.postrule "
                          "having sum(jd.amount)<>0 "
                          "order by jd.gl_linkno, jd.branch_linkno")
        .arg(BranchCondition);
}

} // namespace

TdmServerPurgeJE::TdmServerPurgeJE() : m_je(std::make_unique<TdmServerJE>())
{
    PurgeCountQuery.SetSQL(QStringLiteral("select count(*) from je where creationdate<=:Date and "
                                          "agency_linkno=:agencyno and postdate is not null and jetype_linkno=1"));
    PurgeQuery.SetSQL(QStringLiteral("delete from je where creationdate<=:Date and agency_linkno=:agencyno and "
                                     "postdate is not null and jetype_linkno=1"));
    JETotalSingleQuery.SetSQL(TotalsSQL(QStringLiteral("(j.postedbybranch is null or j.postedbybranch<>'Y')")));
    JETotalMultiQuery.SetSQL(TotalsSQL(QStringLiteral("j.postedbybranch='Y'")));
}

TdmServerPurgeJE::~TdmServerPurgeJE() = default;

void TdmServerPurgeJE::LogPurge()
{
    fLogAction = QStringLiteral("Purge JE");
    TdmServerBasePurge::LogPurge();
}

void TdmServerPurgeJE::InsertBeginningBalances(TModuleQuery &Totals, bool ByBranch)
{
    Totals.SetParam(QStringLiteral("Date"), fAsOfDate.date());
    SetAgencyParam(Totals);
    LogQueryStart(Totals);
    LogQueryParams(Totals);
    OpenQuery(Totals, true);
    struct TTotal
    {
        qint32 GLNo;
        qint32 BranchNo;
        qint64 Amount;
        int PostRule;
    };
    std::vector<TTotal> totals;
    for (TQueryResultDataSet *q = Totals.Rows(); q && !q->Eof(); q->Next())
        totals.push_back({q->Fields(0)->AsInteger(), q->Fields(1)->IsNull() ? -1 : q->Fields(1)->AsInteger(),
                          q->Fields(2)->AsLargeInt(), q->Fields(3)->IsNull() ? 0 : q->Fields(3)->AsInteger()});
    Totals.Close();
    if (totals.empty())
        return;
    const qint32 jeNo = m_je->InsertJE(1, QDateTime(fAsOfDate.date(), QTime(0, 0)),
                                       ByBranch ? QStringLiteral("Beginning Balances After Purge (Multi Balance Sheet)")
                                                : QStringLiteral("Beginning Balances After Purge (Single Balance Sheet)"),
                                       ByBranch, 0, 0, true);
    m_openingEntries.push_back({jeNo, ByBranch});
    int indexNo = 1;
    for (const TTotal &t : totals) {
        // An account in no category keeps the line's own sign (debit minus
        // credit), as the line amounts of such an account do.
        const int rule = t.PostRule == 0 ? 1 : t.PostRule;
        const bool debit = (t.Amount < 0 && rule == -1) || (t.Amount >= 0 && rule == 1);
        const qint64 amount = std::llabs(t.Amount);
        m_je->Insert_JEDtl(jeNo, indexNo, QString(), t.GLNo, t.BranchNo, debit ? amount : 0, debit ? 0 : amount,
                           QString());
    }
}

void TdmServerPurgeJE::DoPurge()
{
    // The year-end guards of the entries let this transaction's deletes and
    // opening entries through; every other session still meets them.
    PurgeMarkQuery.SetSQL(DatabaseDM().DBType() == 1
                              ? QStringLiteral("select set_config('vesko.purge', '1', true)")
                              : QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'VESKO_PURGE', '1') from "
                                               "rdb$database"));
    OpenQuery(PurgeMarkQuery, false);
    PurgeMarkQuery.Close();

    m_openingEntries.clear();
    m_je->SetDatabaseDM(&DatabaseDM());
    m_je->StartTransaction(QStringLiteral("RecNo"));
    try {
        InsertBeginningBalances(JETotalSingleQuery, false);
        InsertBeginningBalances(JETotalMultiQuery, true);
        // Payments and payables booked by a purged entry lose the link in the
        // same transaction (the entry's delete rule).
        TdmServerBasePurge::DoPurge();
        m_je->CommitTransaction();
        // The entry module writes entries pending and by the agency's branch
        // rule; these restate posted amounts of their balance sheet, so they
        // are stamped posted (the balances already hold them) and keep it.
        for (const auto &[jeNo, byBranch] : m_openingEntries) {
            PostOpeningQuery.SetSQL(QStringLiteral("update je set postdate=creationdate, postedbybranch=:ByBranch where "
                                                   "jerecordno=:JERecNo and agency_linkno=:AgencyNo"));
            PostOpeningQuery.SetParam(QStringLiteral("JERecNo"), jeNo);
            PostOpeningQuery.SetParam(QStringLiteral("ByBranch"), byBranch ? QStringLiteral("Y") : QStringLiteral("N"));
            SetAgencyParam(PostOpeningQuery);
            LogQueryStart(PostOpeningQuery);
            LogQueryParams(PostOpeningQuery);
            ExecuteQuery(PostOpeningQuery);
        }
    } catch (...) {
        JETotalSingleQuery.Close();
        JETotalMultiQuery.Close();
        m_je->RollbackTransaction();
        throw;
    }
}
