/*
 * Holds one rule for the whole process behind a mutex; Check turns a refusal from Allowed into an
 * exception.
 */
#include "controls/TReportPermission.h"

#include <QMutex>

namespace
{
struct TRule
{
    QMutex Lock;
    TReportPermission::TChecker Checker;
};

TRule &Rule()
{
    static TRule r;
    return r;
}
} // namespace

void TReportPermission::SetChecker(TChecker Checker)
{
    TRule &r = Rule();
    QMutexLocker l(&r.Lock);
    r.Checker = std::move(Checker);
}

bool TReportPermission::Allowed(int ReportId)
{
    // The rule is copied under the lock and called after its release, so a checker may itself call
    // SetChecker without deadlocking.
    TChecker checker;
    {
        TRule &r = Rule();
        QMutexLocker l(&r.Lock);
        checker = r.Checker;
    }
    return !checker || checker(ReportId);
}

void TReportPermission::Check(int ReportId)
{
    if (!Allowed(ReportId))
        throw EReportPermission(DeniedMessage());
}

QString TReportPermission::DeniedMessage()
{
    return QStringLiteral("You Do Not Have Permission To View This Report");
}
