#pragma once

#include "AgencyReportRows.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "controls/TVKProfileEdit.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "salesreports/reports/TfmBaseAgentQueryDialog.h"

#include <QComboBox>
#include <QStringList>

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

    // The criteria of the report id's dialog after Change (see ChangeCriteria)
    // checked by CriteriaFailure; empty when they hold.
    template <class TDlg>
    QString CheckCriteria(TSetupSession &S, int ReportId, const QString &Change, qsizetype Count,
                          const QStringList &Lines);

    void Done()
    {
        m_picker.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

private:
    std::unique_ptr<TDMLocalSelectProfile> m_picker;
};

// The selection-criteria changes the agent report tests make by name.
inline void ChangeCriteria(TfmBaseAgentQueryDialog &Dlg, const QString &Change)
{
    if (Change == u"detail")
        Dlg.ComboBoxFormat->setCurrentText(QStringLiteral("Detail"));
    else if (Change == u"clientPaid")
        Dlg.ComboBoxARCNonCC->setCurrentText(QStringLiteral("Client Pymt Date"));
    else if (Change == u"agent")
        Dlg.EditName->setText(QStringLiteral("Agent Adams"));
    else if (Change == u"noFrom")
        Dlg.DateEdit1->setText(QString());
}

// Empty when the criteria are Count lines, each a caption, one TAB and a
// value without placeholders, among them every line of Lines; else what is wrong.
inline QString CriteriaFailure(const QStringList &Criteria, qsizetype Count, const QStringList &Lines)
{
    const QString all = Criteria.join(u'\n');
    if (Criteria.size() != Count)
        return QStringLiteral("%1 lines, not %2:\n").arg(Criteria.size()).arg(Count) + all;
    for (const QString &line : Criteria)
        if (line.count(u'\t') != 1 || line.startsWith(u'\t') || line.contains(u'%'))
            return QStringLiteral("malformed: ") + line;
    for (const QString &line : Lines)
        if (!Criteria.contains(line))
            return line + QStringLiteral(" not in:\n") + all;
    return QString();
}

template <class TDlg>
QString TAgentDialogFixture::CheckCriteria(TSetupSession &S, int ReportId, const QString &Change, qsizetype Count,
                                           const QStringList &Lines)
{
    std::unique_ptr<TDlg> dlg = Open<TDlg>(S, ReportId);
    if (!dlg)
        return QStringLiteral("no dialog for %1").arg(ReportId);
    ChangeCriteria(*dlg, Change);
    const QString failed = CriteriaFailure(dlg->Criteria(), Count, Lines);
    dlg.reset();
    Done();
    return failed;
}
