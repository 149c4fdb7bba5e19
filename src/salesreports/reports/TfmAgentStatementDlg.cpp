/*
 * Collects the criteria of the agent statement and prints it. On top of the inherited agent
 * criteria it adds adjustments, a header/footer choice, a departure period and two print options.
 * Criteria that select data go into the module's parameters in PrepareQuery, while those that
 * shape the output are set on the report in ExecuteReport; the format goes to both. FormCreate has
 * to make the module before either of them runs.
 */
#include "salesreports/reports/TfmAgentStatementDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalAgentStatement.h"
#include "salesreports/reports/TrmAgentStatement.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

VESKO_REGISTER_REPORT_DIALOG(TfmAgentStatementDlg, 82)

namespace
{
constexpr int kStatementLayouts = 2;
} // namespace

TfmAgentStatementDlg::TfmAgentStatementDlg(QWidget *Owner, bool Modal) : TfmBaseAgentQueryDialog(Owner, Modal)
{
    setWindowTitle(tr("Agent Statement"));
    ComboBoxAdjustmt = new QComboBox(pnMain);
    ComboBoxAdjustmt->addItems({tr("Yes"), tr("No")});
    Place(tr("Include Agent Adjustments"), ComboBoxAdjustmt, "ComboBoxAdjustmt", 0);
    EditHeaderFooter = new TQLXComboNumCDS(pnMain);
    Place(tr("Header/Footer"), EditHeaderFooter, "EditHeaderFooter", 1);
    DepartDateFrom = new TDateEdit(pnMain);
    DepartDateTo = new TDateEdit(pnMain);
    // Blank has to be allowed because it is the default after Reset and means that no departure
    // date is sent.
    DepartDateFrom->SetAllowBlank(true);
    DepartDateTo->SetAllowBlank(true);
    Place(tr("Depart Date From"), DepartDateFrom, "DepartDateFrom", 0);
    Place(tr("Depart Date To"), DepartDateTo, "DepartDateTo", 1);
    IncProfileRemarks = new QCheckBox(tr("Include Profile Remarks"), pnMain);
    IncProfileRemarks->setObjectName(QStringLiteral("IncProfileRemarks"));
    IncAgentSummary = new QCheckBox(tr("Include Travel Type Summary"), pnMain);
    IncAgentSummary->setObjectName(QStringLiteral("IncAgentSummary"));
    // Both check boxes share one new row, each two columns wide: the first takes columns 0 and 1,
    // the second 2 and 3. Only the first therefore advances NextRow.
    Grid->addWidget(IncProfileRemarks, ++NextRow, 0, 1, 2);
    Grid->addWidget(IncAgentSummary, NextRow, 2, 1, 2);
    Created();
}

TfmAgentStatementDlg::~TfmAgentStatementDlg()
{
    // The base class must not keep a pointer to the module, which goes away with m_dm before the
    // base destructor runs.
    LocalReportDM = nullptr;
}

void TfmAgentStatementDlg::FormCreate()
{
    TfmBaseAgentQueryDialog::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentStatement>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // Without the global module the combo stays without a dataset. Reset and ExecuteReport both
    // test for that before they touch its value.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        EditHeaderFooter->SetDataset(&global->StatementHeaderFooterCDS());
    // Comes after the dataset is attached; otherwise Reset would skip setting the header/footer to
    // -1.
    Reset(true);
}

TParams &TfmAgentStatementDlg::QueryParams()
{
    return m_dm->GetParams();
}

void TfmAgentStatementDlg::Reset(bool LoadDefaults)
{
    TfmBaseAgentQueryDialog::Reset(LoadDefaults);
    EditName->SetProfileNo(0);
    ComboBoxAdjustmt->setCurrentIndex(0);
    // Set after the inherited Reset so that this dialog's default of index 1 is the one that
    // stays.
    ComboBoxFormat->setCurrentIndex(1);
    // -1 stands for no header/footer chosen, the same number ExecuteReport passes when there is no
    // dataset.
    if (EditHeaderFooter->Dataset())
        EditHeaderFooter->SetValue(-1);
    DepartDateFrom->setText(QString());
    DepartDateTo->setText(QString());
    IncProfileRemarks->setChecked(false);
    IncAgentSummary->setChecked(true);
}

void TfmAgentStatementDlg::PrepareQuery()
{
    TfmBaseAgentQueryDialog::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // "Yes" is the first entry, so index 0 gives true and index 1 gives false.
    p.ParamByName(QStringLiteral("Adjustment")).SetAsBoolean(ComboBoxAdjustmt->currentIndex() == 0);
    p.ParamByName(QStringLiteral("Format")).SetAsInteger(ComboBoxFormat->currentIndex());
    // The names are both control names and parameter names, which lets one loop treat the two ends
    // of the period alike.
    for (const auto &[edit, name] : {std::pair{DepartDateFrom, "DepartDateFrom"}, std::pair{DepartDateTo, "DepartDateTo"}}) {
        TParam &param = p.ParamByName(QString::fromLatin1(name));
        // A blank field is written as null, so a date from an earlier run cannot stay in the
        // parameter.
        if (edit->text().trimmed().isEmpty())
            param.Clear();
        else
            param.SetAsDateTime(edit->Value().startOfDay());
    }
}

QStringList TfmAgentStatementDlg::Criteria() const
{
    // The printed lines follow this order, starting with the agent.
    const QList<QWidget *> controls{EditName,          ComboBoxARCNonCC,    ComboBoxARCCC,     ComboBoxARCDCMemos,
                                    ComboBoxSuppNonCC, ComboBoxSuppCC,      ComboBoxSuppCCNoRemit, ComboBoxQuorvel,
                                    ComboBoxARCCS,     ComboBoxARCVS,       ComboBoxSuppCS,    ComboBoxSuppVS,
                                    ComboBoxQuorvelVS, DateEdit1,           DateEdit2,         DepartDateFrom,
                                    DepartDateTo,      ComboBoxAStatus,     ComboBoxAPStatus,  ComboBoxAActionList,
                                    TravelTypeList,    ComboBoxFormat,      ComboBoxAdjustmt,  BranchList,
                                    VendorStatus};
    QStringList out;
    for (QWidget *w : controls)
        out << CriteriaLine(w);
    return out;
}

void TfmAgentStatementDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked and relies on the looked-up name belonging to TrmAgentStatement.
    auto &r = static_cast<TrmAgentStatement &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmAgentStatement")), IsPreview));
    r.LocalAgentStatementDM = m_dm.get();
    r.HeaderFooterNo = EditHeaderFooter->Dataset() ? int(EditHeaderFooter->Value()) : -1;
    r.HeaderFooterType = kStatementLayouts;
    // The second argument is the English text for the title.
    r.ReportTitle = Translate::TranslationManager().LookupString(QStringLiteral("StrAgentStatement"),
                                                                 QStringLiteral("Agent Statement"));
    // Only dates that are filled in reach the report; for a blank one it keeps its own value.
    if (!DateEdit1->text().trimmed().isEmpty())
        r.FromDate = DateEdit1->Value().startOfDay();
    if (!DateEdit2->text().trimmed().isEmpty())
        r.ToDate = DateEdit2->Value().startOfDay();
    // The same index PrepareQuery sent as Format, so the layout matches the data that was asked
    // for.
    r.StmtFormat = ComboBoxFormat->currentIndex();
    r.ProfileRemarks = IncProfileRemarks->isChecked();
    r.AgentSummary = IncAgentSummary->isChecked();
    r.BaseStmtMsg = TGlobalDefaults::Instance().AgentStmtMsg;
    // The criteria have to be on the report before printing starts.
    if (PrintSelCriteria->isChecked())
        r.SetReportParams(Criteria());
    PrintReportMulti(IsPreview);
}
