#pragma once

#include "AgencyReportRows.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <memory>

// An agent report dialog of the report id on a session, for the period of
// May 2026, with the profile lookup its agent edit needs; Done lets both go.
class TAgentDialogFixture
{
public:
    TSetupDatabases Dbs;

    // US dates, the databases made and filled once per program.
    template <class F> void Create(const QString &Tag, F Fill)
    {
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }

    template <class TDlg> std::unique_ptr<TDlg> Open(TSetupSession &S, int ReportId)
    {
        auto dlg = AgencyReportRows::OpenDialog<TDlg>(S, ReportId);
        m_picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(S.Connection.get());
        if (!dlg)
            return dlg;
        dlg->DateEdit1->SetValue(QDate(2026, 5, 1));
        dlg->DateEdit2->SetValue(QDate(2026, 5, 31));
        return dlg;
    }

    void Done()
    {
        m_picker.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

private:
    std::unique_ptr<TDMLocalSelectProfile> m_picker;
};
