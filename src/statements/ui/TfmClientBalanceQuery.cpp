#include "statements/ui/TfmClientBalanceQuery.h"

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
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TrmClientBalances.h"
#include "statements/ui/TrmClientBalancesByAgent.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

VESKO_REGISTER_REPORT_DIALOG(TfmClientBalanceQuery, 53)

namespace
{
// Client groups are groups of type 2.
constexpr int kClientGroupType = 2;

} // namespace

std::function<qint64(const QString &Name)> TfmClientBalanceQuery::PickClient = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(6, Name, no);
    return no;
};

TfmClientBalanceQuery::TfmClientBalanceQuery(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Client Balance Report"));
    auto *grid = new QGridLayout(pnMain);
    auto label = [&](const QString &Caption, int Row, QWidget *Buddy) {
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(Buddy);
        grid->addWidget(l, Row, 0);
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
                                QStringLiteral("7/14/21"), QStringLiteral("End-Of-Month")});
    neBranch = new TVKComboCheckList(pnMain);
    neBranch->setObjectName(QStringLiteral("neBranch"));
    cbSortBy = combo("cbSortBy", {QStringLiteral("Client Name"), QStringLiteral("Client Id"), QStringLiteral("Agent"),
                                  QStringLiteral("Credit Limit Proximity")});
    ComboFormat = combo("ComboFormat", {QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    EditClientName = new TVKProfileEdit(pnMain);
    EditClientName->setObjectName(QStringLiteral("EditClientName"));
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    ClientButton = new QToolButton(pnMain);
    ClientButton->setObjectName(QStringLiteral("ClientButton"));
    ClientButton->setText(QStringLiteral("..."));
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(EditClientName, 1);
    clientRow->addWidget(ClientButton);
    EditClientGroup = combo("EditClientGroup", {});
    EditClientGroup->setEditable(true);
    ComboBoxBranchGroup = new TQLXComboNumCDS(pnMain);
    ComboBoxBranchGroup->setObjectName(QStringLiteral("ComboBoxBranchGroup"));

    int row = 0;
    label(QStringLiteral("As Of"), row, deAsOf);
    grid->addWidget(deAsOf, row++, 1);
    label(QStringLiteral("Format"), row, cbFormat);
    grid->addWidget(cbFormat, row++, 1);
    label(QStringLiteral("Aging"), row, cbAging);
    grid->addWidget(cbAging, row++, 1);
    label(QStringLiteral("Branch"), row, neBranch);
    grid->addWidget(neBranch, row++, 1);
    label(QStringLiteral("Sort By"), row, cbSortBy);
    grid->addWidget(cbSortBy, row++, 1);
    label(QStringLiteral("Output Format"), row, ComboFormat);
    grid->addWidget(ComboFormat, row++, 1);
    label(QStringLiteral("Client Name"), row, EditClientName);
    grid->addLayout(clientRow, row++, 1);
    label(QStringLiteral("Client Group"), row, EditClientGroup);
    grid->addWidget(EditClientGroup, row++, 1);
    label(QStringLiteral("Branch Group"), row, ComboBoxBranchGroup);
    grid->addWidget(ComboBoxBranchGroup, row++, 1);
    pnMain->setMinimumSize(380, 300);
    connect(cbSortBy, &QComboBox::currentIndexChanged, this, &TfmClientBalanceQuery::cbSortByChange);
    connect(ClientButton, &QToolButton::clicked, this, &TfmClientBalanceQuery::ClientButtonClick);
    Created();
}

TfmClientBalanceQuery::~TfmClientBalanceQuery()
{
    LocalReportDM = nullptr;
}

void TfmClientBalanceQuery::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    FillBranchCheckList(*neBranch);
    EditClientGroup->addItems(TGlobalDefaults::Instance().GroupNames(kClientGroupType));
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
    Reset(true);
}

bool TfmClientBalanceQuery::DetailFormat() const
{
    return cbFormat->currentIndex() == 1;
}

void TfmClientBalanceQuery::Reset(bool LoadDefaults)
{
    deAsOf->setText(QString());
    cbFormat->setCurrentIndex(0);
    cbSortBy->setCurrentIndex(0);
    cbAging->setCurrentIndex(0);
    cbAging->setEnabled(true);
    ComboFormat->setCurrentIndex(0);
    neBranch->SetAllChecked(true);
    EditClientName->SetProfileNo(0);
    EditClientGroup->setCurrentIndex(-1);
    EditClientGroup->setEditText(QString());
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmClientBalanceQuery::cbSortByChange()
{
    // Agent totals are not aged.
    const bool byAgent = cbSortBy->currentIndex() == 2;
    if (byAgent)
        cbAging->setCurrentIndex(0);
    cbAging->setEnabled(!byAgent);
}

void TfmClientBalanceQuery::ClientButtonClick()
{
    const qint64 no = PickClient ? PickClient(EditClientName->text()) : 0;
    if (no > 0)
        EditClientName->SetProfileNo(no);
}

bool TfmClientBalanceQuery::Validate()
{
    return cbFormat->currentIndex() >= 0;
}

void TfmClientBalanceQuery::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date raises the edit's own error here.
    const QDate asOf = deAsOf->Value();
    if (asOf.isValid())
        p.ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
    p.ParamByName(QStringLiteral("Format")).SetAsInteger(cbFormat->currentIndex());
    if (!neBranch->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), neBranch);
    // The branches travel as values with their In or Not In.
    neBranch->SetParamValue(p.ParamByName(QStringLiteral("BranchList")),
                            &p.ParamByName(QStringLiteral("BranchListCompare")));
    p.ParamByName(QStringLiteral("Aging")).SetAsInteger(cbAging->currentIndex());
    p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(cbSortBy->currentIndex());
    const qint64 client = EditClientName->ProfileNo();
    if (client > 0)
        p.ParamByName(QStringLiteral("ClientNo")).SetValue(client);
    const QString group = EditClientGroup->currentText().trimmed();
    if (!group.isEmpty())
        p.ParamByName(QStringLiteral("ClientGroup")).SetAsString(group);
    if (ComboBoxBranchGroup->Value() > 0)
        p.ParamByName(QStringLiteral("BranchGroup")).SetValue(ComboBoxBranchGroup->Value());
}

QString TfmClientBalanceQuery::Title()
{
    QString title;
    if (cbSortBy->currentIndex() == 2)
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
    if (ComboBoxBranchGroup->Value() > 0)
        return QStringLiteral(" (Branch Group %1)").arg(ComboBoxBranchGroup->currentText());
    if (neBranch->SomethingChecked() && !neBranch->AllChecked())
        return QStringLiteral(" (Branch %1)").arg(neBranch->text());
    return QString();
}

void TfmClientBalanceQuery::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->isEnabled() && ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    if (cbSortBy->currentIndex() == 2) {
        auto &report = static_cast<TrmClientBalancesByAgent &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmClientBalancesByAgent")), IsPreview));
        report.LocalClientBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
    } else {
        auto &report = static_cast<TrmClientBalances &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmClientBalances")), IsPreview));
        report.LocalClientBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.Aging = cbAging->currentIndex();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
    }
    PrintReport(IsPreview);
}
