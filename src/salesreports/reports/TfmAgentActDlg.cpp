/*
 * Collects the criteria of the agent activity report and starts either the report or a mail merge.
 * FormCreate makes the data module, which the dialog owns and the base class reaches through
 * LocalReportDM. PrepareQuery writes the criteria into the module's parameters, and ExecuteReport
 * lends the same module to the report.
 */
#include "salesreports/reports/TfmAgentActDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalAgentActivity.h"
#include "salesreports/reports/TrmAgentActivity.h"

#include <QCheckBox>
#include <QComboBox>

VESKO_REGISTER_REPORT_DIALOG(TfmAgentActDlg, 81)

TfmAgentActDlg::TfmAgentActDlg(QWidget *Owner, bool Modal) : TfmBaseAgentQueryDialog(Owner, Modal)
{
    setWindowTitle(tr("Agent Activity Report"));
    // Not to be confused with the inherited ComboBoxFormat: this one chooses between report and
    // mail merge, while that one goes to the query and the report as Format.
    ComboFormat = new QComboBox(pnMain);
    Place(tr("Output Format"), ComboFormat, "ComboFormat", 0);
    Created();
}

TfmAgentActDlg::~TfmAgentActDlg()
{
    // m_dm is destroyed before the base class part, so the base pointer is cleared first and
    // cannot dangle in the base destructor.
    LocalReportDM = nullptr;
}

void TfmAgentActDlg::FormCreate()
{
    TfmBaseAgentQueryDialog::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentActivity>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

TParams &TfmAgentActDlg::QueryParams()
{
    return m_dm->GetParams();
}

void TfmAgentActDlg::Reset(bool LoadDefaults)
{
    TfmBaseAgentQueryDialog::Reset(LoadDefaults);
    // The constructor leaves this list empty and Reset fills it. Without the clear, each further
    // reset would add the two entries again.
    ComboFormat->clear();
    ComboFormat->addItems({tr("Report"), tr("Mail Merge")});
    ComboFormat->setCurrentIndex(0);
}

void TfmAgentActDlg::PrepareQuery()
{
    TfmBaseAgentQueryDialog::PrepareQuery();
    m_dm->GetParams().ParamByName(QStringLiteral("Format")).SetAsInteger(ComboBoxFormat->currentIndex());
}

QStringList TfmAgentActDlg::Criteria() const
{
    QStringList out;
    // The order here is the order of the printed criteria lines.
    const QList<QWidget *> controls{
             ComboBoxFormat, TravelTypeList, ComboBoxARCNonCC, ComboBoxARCCC, ComboBoxARCDCMemos, ComboBoxSuppNonCC,
             ComboBoxSuppCC, ComboBoxSuppCCNoRemit, ComboBoxQuorvel, ComboBoxARCCS, ComboBoxARCVS, ComboBoxSuppCS,
             ComboBoxSuppVS, ComboBoxQuorvelVS, DateEdit1, DateEdit2, BranchList, ComboBoxAStatus, ComboBoxAPStatus,
             ComboBoxAActionList, VendorStatus, EditName, ComboBoxAgentGroup};
    for (QWidget *w : controls)
        out << CriteriaLine(w);
    return out;
}

void TfmAgentActDlg::ExecuteReport(bool IsPreview)
{
    // Index 1 is "Mail Merge" in the order Reset adds the items. That path creates no report
    // object.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the name looked up must belong to TrmAgentActivity.
    auto &r = static_cast<TrmAgentActivity &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmAgentActivity")), IsPreview));
    // Borrowed: the dialog keeps ownership and has to outlive the report's use of it.
    r.DMLocalAgentActivity = m_dm.get();
    r.Format = ComboBoxFormat->currentIndex();
    r.ReportTitle = windowTitle();
    // A blank date leaves the report's own FromDate as it was.
    if (!DateEdit1->text().trimmed().isEmpty())
        r.FromDate = DateEdit1->Value().startOfDay();
    if (!DateEdit2->text().trimmed().isEmpty())
        r.ToDate = DateEdit2->Value().startOfDay();
    if (PrintSelCriteria->isChecked())
        r.SetReportParams(Criteria());
    PrintReport(IsPreview);
}
