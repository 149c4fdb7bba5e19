#pragma once

#include "../setup/SetupFixture.h"

#include "framework/client/TDMAppServerClient.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <initializer_list>
#include <memory>

// Rows and dialogs the agency report tests share: two agencies with their
// profiles, and a report dialog opened by its report id on a session.
namespace AgencyReportRows
{
struct TProfileRow
{
    int No, Agency;
    const char *Name, *Type;
};

inline void AddAgencies(TSetupDatabases &Dbs, TSqlEngine E, std::initializer_list<int> Agencies,
                        std::initializer_list<TProfileRow> Profiles)
{
    for (int a : Agencies)
        Dbs.Exec(E, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Reports')"), {{"A", a}});
    for (const TProfileRow &p : Profiles)
        Dbs.Exec(E,
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, NameUpper, ProfileType_LinkCode) "
                                "values (:N, :A, :NAME, :UP, :T)"),
                 {{"N", p.No}, {"A", p.Agency}, {"NAME", QString::fromLatin1(p.Name)},
                  {"UP", QString::fromLatin1(p.Name).toUpper()}, {"T", QString::fromLatin1(p.Type)}});
}

// The dialog of the report id on the session's connection; null when the id
// opens another class.
template <class TDlg> std::unique_ptr<TDlg> OpenDialog(TSetupSession &S, int ReportId)
{
    TDMAppServerClient::SetProcessConnection(S.Connection.get());
    std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(ReportId, nullptr, false);
    auto *dlg = dynamic_cast<TDlg *>(created.get());
    if (!dlg)
        return {};
    created.release();
    return std::unique_ptr<TDlg>(dlg);
}
} // namespace AgencyReportRows
