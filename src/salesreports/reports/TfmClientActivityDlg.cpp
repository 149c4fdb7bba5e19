/*
 * Adds a client type filter to the shared activity criteria and runs the client activity report.
 * The base dialog supplies the common controls, parameters and criteria lines, and the overrides
 * here extend each of those steps. FormCreate makes the data module that PrepareQuery fills and
 * ExecuteReport hands to the report, so it must have run before either of them.
 */
#include "salesreports/reports/TfmClientActivityDlg.h"

#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalClientActivity.h"
#include "salesreports/reports/TrmClientActivity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

VESKO_REGISTER_REPORT_DIALOG(TfmClientActivityDlg, 71)

namespace
{
using Translate::Word;
} // namespace

TfmClientActivityDlg::TfmClientActivityDlg(QWidget *Owner, bool Modal)
    : TfmBaseActivityDlg(Owner, Modal, Word("StrClient", "Client"),
                         {Word("StrClientName", "Client Name"), Word("StrTotalSales", "Total Sales"),
                          Word("StrTotalSalesByClientType", "Total Sales By Client Type"),
                          Word("StrTotalCommission", "Total Commission"),
                          Word("StrTotalCommByClientType", "Total Commission By Client Type")})
{
    setWindowTitle(QStringLiteral("Client Activity Report"));
    EditProfileName->setObjectName(QStringLiteral("EditClientName"));
    EditProfileName->ProfileTypes = prIndividual | prCommercial;
    ProfileButton->setObjectName(QStringLiteral("ClientButton"));
    ProfileGroupCond->setObjectName(QStringLiteral("ClientGroupCond"));
    ProfileGroup->setObjectName(QStringLiteral("ClientGroup"));
    BtnGroupsSelection->setObjectName(QStringLiteral("BtnClientGroupsSelection"));
    ComboBoxClientType = new TVKComboCheckList(pnMain);
    // The order fixes the codes in PrepareQuery: position 0 sends "I", position 1 sends "C".
    ComboBoxClientType->SetItems({Translate::TranslationManager().StrSubstitute(Word("StrIndividual", "Leisure")),
                                  Translate::TranslationManager().StrSubstitute(Word("StrCommercial", "Corporate"))});
    Place(QStringLiteral("Client Type"), ComboBoxClientType, "ComboBoxClientType");
    Created();
}

TfmClientActivityDlg::~TfmClientActivityDlg()
{
    // m_dm is destroyed before the base destructor runs, so the base's borrowed pointer is dropped
    // first and cannot dangle.
    LocalReportDM = nullptr;
}

void TfmClientActivityDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalClientActivity>(TDMAppServerClient::ProcessConnection());
    // The base only borrows the module; m_dm keeps ownership.
    LocalReportDM = m_dm.get();
    Finish();
}

void TfmClientActivityDlg::Reset(bool LoadDefaults)
{
    // The list is null until the constructor body creates it, so a Reset before that point skips
    // it.
    if (ComboBoxClientType)
        ComboBoxClientType->SetAllChecked(true);
    TfmBaseActivityDlg::Reset(LoadDefaults);
}

void TfmClientActivityDlg::PrepareQuery()
{
    TfmBaseActivityDlg::PrepareQuery();
    // One kind only narrows; both or neither do not.
    if (ComboBoxClientType->SomethingChecked() && !ComboBoxClientType->AllChecked())
        m_dm->GetParams().ParamByName(QStringLiteral("ClientType"))
            .SetAsString(ComboBoxClientType->Checked(0) ? QStringLiteral("I") : QStringLiteral("C"));
}

QStringList TfmClientActivityDlg::Criteria() const
{
    QStringList out = TfmBaseActivityDlg::Criteria();
    // Goes in just before the base's last line, which stays last: with four base lines it lands at
    // index 3. This relies on the base returning at least one line.
    out.insert(out.size() - 1, QStringLiteral("Client Type\t") + ComboBoxClientType->text());
    return out;
}

void TfmClientActivityDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the class registered under this name must really be
    // TrmClientActivity.
    auto &r = static_cast<TrmClientActivity &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmClientActivity")), IsPreview));
    // Must be set before RunReport, which prints the report.
    r.LocalClientActivityDM = m_dm.get();
    RunReport(r, Word("StrClientActivity", "Client Activity"), Word("StrClientActivitySummary", "Client Activity Summary"), IsPreview);
}
