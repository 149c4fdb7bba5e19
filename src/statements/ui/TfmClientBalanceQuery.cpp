/*
 * Turns the criteria of a balance dialog into query parameters and then into one of two reports or
 * a mail merge. The constructor hands the captions and lists to the base form and aliases its
 * generic controls, and FormCreate then makes the data module, fills the lists and resets the
 * form. PrepareQuery writes to the same module that ExecuteReport later hands to the report, so
 * the parameters must be set first.
 */
#include "statements/ui/TfmClientBalanceQuery.h"

#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TrmClientBalances.h"
#include "statements/ui/TrmClientBalancesByAgent.h"

#include <QComboBox>

VESKO_REGISTER_REPORT_DIALOG(TfmClientBalanceQuery, 53)

namespace
{
// Client groups are groups of type 2.
constexpr int kClientGroupType = 2;
} // namespace

// Returns 0 when SelectProfile leaves the number untouched.
std::function<qint64(const QString &Name)> TfmClientBalanceQuery::PickClient = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(6, Name, no);
    return no;
};

TfmClientBalanceQuery::TfmClientBalanceQuery(QWidget *Owner, bool Modal)
    : TfmBaseBalanceQuery(Owner, Modal, QStringLiteral("Client"),
                          {QStringLiteral("None"), QStringLiteral("30/60/90"), QStringLiteral("15/30/45"),
                           QStringLiteral("7/14/21"), QStringLiteral("End-Of-Month")},
                          {QStringLiteral("Client Name"), QStringLiteral("Client Id"), QStringLiteral("Agent"),
                           QStringLiteral("Credit Limit Proximity")})
{
    setWindowTitle(QStringLiteral("Client Balance Report"));
    // These are second names for controls the base form made; no new widgets are created.
    EditClientName = EditProfile;
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    ClientButton = ProfileButton;
    EditClientGroup = EditGroup;
    pnMain->setMinimumSize(380, 300);
    // Comes last so that the aliases and profile types are already set when it runs.
    Created();
}

TfmClientBalanceQuery::~TfmClientBalanceQuery()
{
    // m_dm is destroyed before the base class part, so the base pointer is cleared first and
    // cannot dangle.
    LocalReportDM = nullptr;
}

void TfmClientBalanceQuery::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    FillLists(kClientGroupType);
    // Runs after FillLists, so the defaults are applied to filled lists.
    Reset(true);
}

void TfmClientBalanceQuery::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    SetBalanceParams(m_dm->GetParams(), QStringLiteral("ClientNo"), QStringLiteral("ClientGroup"));
}

QString TfmClientBalanceQuery::Title()
{
    QString title;
    // Agent order wins over aging: sorted by agent with 30/60/90 chosen, the title is still
    // "Client Balances By Agent".
    if (cbSortBy->currentIndex() == SortByAgent)
        title = QStringLiteral("Client Balances By Agent");
    else if (cbAging->currentIndex() > 0)
        title = QStringLiteral("Aged Client Balances");
    else
        title = QStringLiteral("Client Balances");
    if (!deAsOf->text().trimmed().isEmpty())
        title += QStringLiteral(" (As Of %1)").arg(SessionRoutines::DateToText(deAsOf->Value()));
    return title;
}

QString TfmClientBalanceQuery::SubTitle()
{
    return BranchSubTitle();
}

void TfmClientBalanceQuery::ExecuteReport(bool IsPreview)
{
    // An index of 1 in a disabled format box is ignored and the normal report is printed.
    if (ComboFormat->isEnabled() && ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    if (cbSortBy->currentIndex() == SortByAgent) {
        // The cast is unchecked, so the name looked up must belong to exactly this report class.
        auto &report = static_cast<TrmClientBalancesByAgent &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmClientBalancesByAgent")), IsPreview));
        report.LocalClientBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
        report.AsOfDate = AsOfUsed();
    } else {
        auto &report = static_cast<TrmClientBalances &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmClientBalances")), IsPreview));
        report.LocalClientBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.Aging = cbAging->currentIndex();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
        report.AsOfDate = AsOfUsed();
    }
    PrintReport(IsPreview);
}
