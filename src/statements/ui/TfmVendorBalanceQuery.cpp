#include "statements/ui/TfmVendorBalanceQuery.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TrmVendorBalances.h"
#include "statements/ui/TrmVendorBalancesByAgent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

VESKO_REGISTER_REPORT_DIALOG(TfmVendorBalanceQuery, 54)

namespace
{
// Vendor groups are groups of type 4.
constexpr int kVendorGroupType = 4;
} // namespace

std::function<qint64(const QString &Name)> TfmVendorBalanceQuery::PickVendor = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(2, Name, no);
    return no;
};

TfmVendorBalanceQuery::TfmVendorBalanceQuery(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Vendor Balance Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    auto place = [&](const QString &Caption, QWidget *W, QLayout *L = nullptr) {
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(W);
        grid->addWidget(l, row, 0);
        if (L)
            grid->addLayout(L, row++, 1);
        else
            grid->addWidget(W, row++, 1);
    };
    auto combo = [&](const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        return c;
    };
    deAsOf = new TDateEdit(pnMain);
    deAsOf->setObjectName(QStringLiteral("deAsOf"));
    deAsOf->SetResolveDateExpr(false);
    deAsOf->SetAllowBlank(true);
    cbFormat = combo("cbFormat", {QStringLiteral("Summary"), QStringLiteral("Detail")});
    cbAging = combo("cbAging", {QStringLiteral("None"), QStringLiteral("30/60/90"), QStringLiteral("15/30/45"),
                                QStringLiteral("7/14/21")});
    neBranch = new TVKComboCheckList(pnMain);
    neBranch->setObjectName(QStringLiteral("neBranch"));
    cbSortBy = combo("cbSortBy", {QStringLiteral("Vendor Name"), QStringLiteral("Vendor Id"), QStringLiteral("Agent")});
    ComboFormat = combo("ComboFormat", {QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    cbForeign = new QCheckBox(QStringLiteral("Print Foreign Currency Values"), pnMain);
    cbForeign->setObjectName(QStringLiteral("cbForeign"));
    EditVendorName = new TVKProfileEdit(pnMain);
    EditVendorName->setObjectName(QStringLiteral("EditVendorName"));
    EditVendorName->ProfileTypes = prVendor;
    VendorButton = new QToolButton(pnMain);
    VendorButton->setObjectName(QStringLiteral("VendorButton"));
    VendorButton->setText(QStringLiteral("..."));
    auto *vendorRow = new QHBoxLayout;
    vendorRow->addWidget(EditVendorName, 1);
    vendorRow->addWidget(VendorButton);
    EditVendorGroup = combo("EditVendorGroup", {});
    EditVendorGroup->setEditable(true);
    ComboBoxBranchGroup = new TQLXComboNumCDS(pnMain);
    ComboBoxBranchGroup->setObjectName(QStringLiteral("ComboBoxBranchGroup"));
    place(QStringLiteral("As Of"), deAsOf);
    place(QStringLiteral("Format"), cbFormat);
    place(QStringLiteral("Aging"), cbAging);
    place(QStringLiteral("Branch"), neBranch);
    place(QStringLiteral("Sort By"), cbSortBy);
    place(QStringLiteral("Output Format"), ComboFormat);
    grid->addWidget(cbForeign, row++, 1);
    place(QStringLiteral("Vendor Name"), EditVendorName, vendorRow);
    place(QStringLiteral("Vendor Group"), EditVendorGroup);
    place(QStringLiteral("Branch Group"), ComboBoxBranchGroup);
    pnMain->setMinimumSize(380, 320);
    connect(cbSortBy, &QComboBox::currentIndexChanged, this, &TfmVendorBalanceQuery::cbSortByChange);
    connect(cbFormat, &QComboBox::currentIndexChanged, this, &TfmVendorBalanceQuery::cbFormatChange);
    connect(VendorButton, &QToolButton::clicked, this, &TfmVendorBalanceQuery::VendorButtonClick);
    Created();
}

TfmVendorBalanceQuery::~TfmVendorBalanceQuery()
{
    LocalReportDM = nullptr;
}

void TfmVendorBalanceQuery::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorBalances>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    FillBranchCheckList(*neBranch);
    EditVendorGroup->addItems(TGlobalDefaults::Instance().GroupNames(kVendorGroupType));
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
    Reset(true);
}

bool TfmVendorBalanceQuery::DetailFormat() const
{
    return cbFormat->currentIndex() == 1;
}

void TfmVendorBalanceQuery::Reset(bool LoadDefaults)
{
    deAsOf->setText(QString());
    cbFormat->setCurrentIndex(0);
    cbSortBy->setCurrentIndex(0);
    cbAging->setCurrentIndex(0);
    cbAging->setEnabled(true);
    ComboFormat->setCurrentIndex(0);
    cbForeign->setChecked(false);
    cbFormatChange();
    neBranch->SetAllChecked(true);
    EditVendorName->SetProfileNo(0);
    EditVendorGroup->setCurrentIndex(-1);
    EditVendorGroup->setEditText(QString());
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmVendorBalanceQuery::cbSortByChange()
{
    // Agent totals are not aged.
    const bool byAgent = cbSortBy->currentIndex() == 2;
    if (byAgent)
        cbAging->setCurrentIndex(0);
    cbAging->setEnabled(!byAgent);
}

void TfmVendorBalanceQuery::cbFormatChange()
{
    cbForeign->setEnabled(DetailFormat());
}

void TfmVendorBalanceQuery::VendorButtonClick()
{
    const qint64 no = PickVendor ? PickVendor(EditVendorName->text()) : 0;
    if (no > 0)
        EditVendorName->SetProfileNo(no);
}

bool TfmVendorBalanceQuery::Validate()
{
    return cbFormat->currentIndex() >= 0;
}

void TfmVendorBalanceQuery::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    const QDate asOf = deAsOf->Value();
    if (asOf.isValid())
        p.ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
    p.ParamByName(QStringLiteral("Format")).SetAsInteger(cbFormat->currentIndex());
    if (!neBranch->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), neBranch);
    if (ComboBoxBranchGroup->Value() > 0)
        p.ParamByName(QStringLiteral("BranchGroup")).SetValue(ComboBoxBranchGroup->Value());
    // The branches travel as values with their In or Not In.
    neBranch->SetParamValue(p.ParamByName(QStringLiteral("BranchList")),
                            &p.ParamByName(QStringLiteral("BranchListCompare")));
    p.ParamByName(QStringLiteral("Aging")).SetAsInteger(cbAging->currentIndex());
    p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(cbSortBy->currentIndex());
    const qint64 vendor = EditVendorName->ProfileNo();
    if (vendor > 0)
        p.ParamByName(QStringLiteral("VendorNo")).SetValue(vendor);
    const QString group = EditVendorGroup->currentText().trimmed();
    if (!group.isEmpty())
        p.ParamByName(QStringLiteral("VendorGroup")).SetAsString(group);
}

QString TfmVendorBalanceQuery::Title()
{
    const bool detail = DetailFormat();
    if (cbSortBy->currentIndex() == 2)
        return detail ? QStringLiteral("Vendor Balance Detail Report By Agent")
                      : QStringLiteral("Vendor Balance Summary Report By Agent");
    return detail ? QStringLiteral("Vendor Balance Detail Report") : QStringLiteral("Vendor Balance Summary Report");
}

QString TfmVendorBalanceQuery::SubTitle()
{
    QString sub;
    if (!deAsOf->text().trimmed().isEmpty())
        sub = QStringLiteral(" (As Of %1)").arg(SessionRoutines::DateToText(deAsOf->Value()));
    if (ComboBoxBranchGroup->Value() > 0)
        sub += QStringLiteral(" (Branch Group %1)").arg(ComboBoxBranchGroup->currentText());
    else if (neBranch->SomethingChecked() && !neBranch->AllChecked())
        sub += QStringLiteral(" (Branch %1)").arg(neBranch->text());
    return sub;
}

void TfmVendorBalanceQuery::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    if (cbSortBy->currentIndex() == 2) {
        auto &report = static_cast<TrmVendorBalancesByAgent &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmVendorBalancesByAgent")), IsPreview));
        report.LocalVendorBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
    } else {
        auto &report = static_cast<TrmVendorBalances &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmVendorBalances")), IsPreview));
        report.LocalVendorBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.Aging = cbAging->currentIndex();
        report.AsOfDate = deAsOf->text().trimmed().isEmpty() ? QDate() : deAsOf->Value();
        report.PrintForeignCurrency = cbForeign->isChecked();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
    }
    PrintReport(IsPreview);
}
