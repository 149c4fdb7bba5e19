/*
 * Gathers bank, branch, card types, status and period for a card-merchant listing and produces it
 * as a printed report or a mail-merge export. Validate checks the user's rights, PrepareQuery
 * writes the choices into the data module's parameters, and ExecuteReport sorts the fetched rows
 * and sends them to one of the two outputs. FormCreate must have run before these, as it creates
 * the module they share. The status decides which date the period applies to.
 */
#include "reconciliation/reports/TfmCCMerchantDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionPermissions.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TDMLocalCCMerchantRep.h"
#include "reconciliation/reports/TrmCCMerchantRep.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmCCMerchantDlg, 88)

namespace
{
constexpr int kCCMerchantBankType = 2;
} // namespace

TfmCCMerchantDlg::TfmCCMerchantDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("CC Merchant Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // The buddy link is what lets the "&" in a caption such as "&Branch" work as a shortcut that
    // moves the focus to the control.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
    };
    NumEditBank = new TQLXComboBank(pnMain);
    place(QStringLiteral("Bank Account"), NumEditBank, "NumEditBank");
    EditBranch = new TQLXComboBranch(pnMain);
    EditBranch->SetAllowBlank(true);
    place(QStringLiteral("&Branch"), EditBranch, "EditBranch");
    VKComboCCCheckList = new TVKComboCheckList(pnMain);
    VKComboCCCheckList->SetItems({QStringLiteral("American Express"), QStringLiteral("Diners Club"),
                                  QStringLiteral("Discover"), QStringLiteral("Mastercard"), QStringLiteral("Visa"),
                                  QStringLiteral("UATP"), QStringLiteral("Other")});
    // Codes pair with the captions above by position, so both lists must change together. They are
    // not simply the positions: "Other" stands at position 6 but has code 9. Reset also relies on
    // American Express being first and "Other" last.
    VKComboCCCheckList->SetLookup({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("9")});
    place(QStringLiteral("Included CCs"), VKComboCCCheckList, "VKComboCCCheckList");
    ComboBoxFormat = new QComboBox(pnMain);
    ComboBoxFormat->addItems({QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    place(QStringLiteral("Format"), ComboBoxFormat, "ComboBoxFormat");
    ComboBoxStatus = new QComboBox(pnMain);
    ComboBoxStatus->addItems({QStringLiteral("All"), QStringLiteral("Cleared"), QStringLiteral("Not Cleared")});
    place(QStringLiteral("Status"), ComboBoxStatus, "ComboBoxStatus");
    DateEdit1 = new TDateEdit(pnMain);
    DateEdit2 = new TDateEdit(pnMain);
    place(QStringLiteral("From"), DateEdit1, "DateEdit1");
    place(QStringLiteral("To"), DateEdit2, "DateEdit2");
    Created();
}

TfmCCMerchantDlg::~TfmCCMerchantDlg()
{
    // m_dm is destroyed before the base class destructor runs, so the inherited pointer to the
    // module must not outlast this body.
    LocalReportDM = nullptr;
}

void TfmCCMerchantDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRep>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmCCMerchantDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    NumEditBank->SetBankNo(SessionRoutines::GetDefaultBankNo(kCCMerchantBankType));
    // PrepareQuery sends only positive branch numbers, so -1 means no restriction by branch.
    EditBranch->SetBranchNo(-1);
    // Checks all seven entries, then takes out the first (0) and the last (7 - 1 = 6). Diners Club
    // to UATP, positions 1 to 5, stay checked.
    VKComboCCCheckList->SetAllChecked(true);
    VKComboCCCheckList->SetChecked(0, false);
    VKComboCCCheckList->SetChecked(VKComboCCCheckList->Count() - 1, false);
    ComboBoxFormat->setCurrentIndex(0);
    ComboBoxStatus->setCurrentIndex(0);
    DateEdit1->SetValue(QDate::currentDate());
    DateEdit2->SetValue(QDate::currentDate());
}

bool TfmCCMerchantDlg::Validate()
{
    // Both formats need the right to see full card numbers, and mail merge (index 1) needs
    // EnableCCReportGenerator as well. A missing right throws instead of returning false, so the
    // base class checks are not reached.
    const TKDVUserPermissions rights = TSessionPermissions::Read(TDMAppServerClient::ProcessConnection());
    if (!rights.EnableViewFullCCNo || (ComboBoxFormat->currentIndex() == 1 && !rights.EnableCCReportGenerator))
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    return TfmBaseReportDlg::Validate();
}

void TfmCCMerchantDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // A number of 0 or less means nothing is chosen, and the parameter is left unset; the branch
    // below follows the same rule.
    if (NumEditBank->BankNo() > 0)
        param("Bank_LinkNo").SetAsInteger(int(NumEditBank->BankNo()));
    if (EditBranch->BranchNo() > 0)
        param("BranchNo").SetAsInteger(int(EditBranch->BranchNo()));
    // With nothing checked the list is treated as if all were checked: no card type parameter is
    // set. Only a partial choice, such as the five types Reset leaves on, becomes a condition.
    if (VKComboCCCheckList->SomethingChecked() && !VKComboCCCheckList->AllChecked())
        param("CCType").SetAsString(VKComboCCCheckList->BuildInCondition(QString(), QString(), 0, true));
    const QDateTime from = DateEdit1->Value().startOfDay(), to = DateEdit2->Value().startOfDay();
    // No upper bound rather than the last day there is: a whole-day range
    // ends the day after its last day.
    const QDateTime first = QDate(1980, 1, 1).startOfDay();
    // The period limits the clearing date for cleared items and the payment date for the others.
    // Where a date is not limited by the period, only a lower bound of 1 January 1980 is set for
    // it, or none at all.
    switch (ComboBoxStatus->currentIndex()) {
    case 1:
        param("Cleared").SetAsBoolean(true);
        // The user's dates apply to the clearing, so an item paid in May and cleared on 2 June
        // belongs to a June period.
        param("DateCleared1").SetAsDateTime(from);
        param("DateCleared2").SetAsDateTime(to);
        param("PaymentDate1").SetAsDateTime(first);
        break;
    case 2:
        param("Cleared").SetAsBoolean(false);
        param("PaymentDate1").SetAsDateTime(from);
        param("PaymentDate2").SetAsDateTime(to);
        break;
    // "All" leaves the Cleared parameter unset, so neither state is asked for.
    default:
        param("DateCleared1").SetAsDateTime(first);
        param("PaymentDate1").SetAsDateTime(from);
        param("PaymentDate2").SetAsDateTime(to);
        break;
    }
    param("Format").SetAsInteger(ComboBoxFormat->currentIndex());
}

void TfmCCMerchantDlg::ExecuteReport(bool IsPreview)
{
    // Done before the formats part, so the report and the export both get the rows in card number
    // order, starting at the first one.
    m_dm->GetMainQueryDataset()->SetIndexFieldNames(QStringLiteral("FixedCCNo"));
    m_dm->GetMainQueryDataset()->First();
    // Mail merge needs no report object, so it ends here before one is created.
    if (ComboBoxFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked and depends on the registered name belonging to TrmCCMerchantRep. All
    // the fields below must be set before PrintReport.
    auto &report =
        static_cast<TrmCCMerchantRep &>(CreateReport(TReportClass::Find(QStringLiteral("TrmCCMerchantRep")), IsPreview));
    report.DMLocalCCMerchantRep = m_dm.get();
    report.FromDate = DateEdit1->Value().startOfDay();
    report.ToDate = DateEdit2->Value().startOfDay();
    report.ReportTitle = windowTitle();
    report.ReportSubTitle = QStringLiteral("(Bank #") + NumEditBank->currentText() + QStringLiteral(", Status:") +
                            ComboBoxStatus->currentText() + QLatin1Char(')');
    PrintReport(IsPreview);
}
