/*
 * Collects dates, bank account, check numbers and status filters for a check register and runs it
 * as a report or mail merge. FormCreate creates the data module, PrepareQuery writes the filters
 * into its parameters, and ExecuteReport lends it to the report along with the choices the report
 * needs itself. Two handlers keep the controls in step: a From date fills an empty To date, and
 * the reconciliation choice enables or disables the payment status.
 */
#include "ledger/ui/reports/TfmCheckRegDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalCheckReg.h"
#include "ledger/ui/reports/TrmCheckReg.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmCheckRegDlg, 56)

namespace
{
// Looks a text up by its key and passes the English wording along as the default.
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

TfmCheckRegDlg::TfmCheckRegDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(Translated("StrCheckRegisterReport", "%STRCHECK% Register Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    auto add = [&](const QString &Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(Caption, pnMain);
        grid->addWidget(l, row, 0);
        grid->addWidget(Edit, row++, 1);
        return l;
    };
    edFrom = new TDateEdit(pnMain);
    add(QStringLiteral("From"), edFrom, "edFrom");
    edTo = new TDateEdit(pnMain);
    add(QStringLiteral("To"), edTo, "edTo");
    for (TDateEdit *d : {edFrom, edTo}) {
        d->SetAllowBlank(true);
        d->SetResolveDateExpr(false);
    }
    cbBankAcct = new TQLXComboBank(pnMain);
    add(QStringLiteral("Bank Acct"), cbBankAcct, "cbBankAcct");
    cbBankRec = new QComboBox(pnMain);
    // The index is used as a value: cbBankRecChange takes 0 as all, PrepareQuery sends it, and
    // ExecuteReport casts it to TCRBankRec, so the order must fit that enum.
    cbBankRec->addItems({QStringLiteral("All"), QStringLiteral("Cleared"), QStringLiteral("Not Cleared")});
    add(QStringLiteral("Bank Reconciliation"), cbBankRec, "cbBankRec");
    edFromCheckNo = new TDecimalEdit(pnMain);
    add(Translated("StrStartingCheckNo", "Starting %STRCHECK% No"), edFromCheckNo, "edFromCheckNo");
    edToCheckNo = new TDecimalEdit(pnMain);
    add(Translated("StrToEndingCheckNo", "To Ending %STRCHECK% No"), edToCheckNo, "edToCheckNo");
    for (TDecimalEdit *e : {edFromCheckNo, edToCheckNo}) {
        e->SetDecimals(0);
        e->SetMin(0);
        // Nine digits stay below the int limit of 2,147,483,647, so the int conversions in
        // PrepareQuery cannot overflow. The minimum of 0 doubles as "no limit".
        e->SetMax(999999999);
    }
    cbPayStatus = new QComboBox(pnMain);
    cbPayStatus->addItems({QStringLiteral("All"), QStringLiteral("Valid"), QStringLiteral("Voided")});
    lbPayStatus = add(QStringLiteral("Payment Status"), cbPayStatus, "cbPayStatus");
    ComboFormat = new QComboBox(pnMain);
    ComboFormat->addItems({QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    add(QStringLiteral("Output Format"), ComboFormat, "ComboFormat");
    pnMain->setMinimumSize(360, 260);
    // editingFinished comes on Enter or when the field loses focus, so a half-typed date is not
    // copied at each key press.
    connect(edFrom, &QLineEdit::editingFinished, this, &TfmCheckRegDlg::edFromValueChanged);
    connect(cbBankRec, &QComboBox::currentIndexChanged, this, [this](int) { cbBankRecChange(); });
    Created();
}

TfmCheckRegDlg::~TfmCheckRegDlg()
{
    // Clears the base class's pointer before m_dm deletes the module it refers to.
    LocalReportDM = nullptr;
}

void TfmCheckRegDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCheckReg>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

// Saves typing for a single day: with To empty, entering a From date makes both ends the same. A
// To date already entered is kept.
void TfmCheckRegDlg::edFromValueChanged()
{
    if (!edFrom->text().trimmed().isEmpty() && edTo->text().trimmed().isEmpty())
        edTo->setText(edFrom->text());
}

// Payment status can be chosen only while reconciliation is "All". Disabling does not change its
// index, which PrepareQuery sends in either case.
void TfmCheckRegDlg::cbBankRecChange()
{
    const bool all = cbBankRec->currentIndex() == 0;
    cbPayStatus->setEnabled(all);
    lbPayStatus->setEnabled(all);
}

// An index of -1 means nothing is selected and matches no reconciliation choice, so the run is
// refused.
bool TfmCheckRegDlg::Validate()
{
    return cbBankRec->currentIndex() >= 0;
}

void TfmCheckRegDlg::Reset(bool LoadDefaults)
{
    edFrom->setText(QString());
    edTo->setText(QString());
    // The default account for disbursements.
    cbBankAcct->SetBankNo(SessionRoutines::GetDefaultBankNo(1));
    cbBankRec->setCurrentIndex(0);
    edFromCheckNo->setText(QString());
    edToCheckNo->setText(QString());
    cbPayStatus->setCurrentIndex(0);
    ComboFormat->setCurrentIndex(0);
    // Called directly because setting index 0 emits no signal when it is already 0.
    cbBankRecChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmCheckRegDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // Each date is handled on its own, so a range may be open at either end; a blank one leaves
    // its parameter unset.
    for (auto [edit, name] : {std::pair{edFrom, "FromDate"}, std::pair{edTo, "ToDate"}}) {
        const QDate d = edit->Value();
        if (d.isValid())
            p.ParamByName(QString::fromLatin1(name)).SetValue(QDateTime(d, QTime()));
    }
    p.ParamByName(QStringLiteral("BankAcct")).SetAsInteger(int(cbBankAcct->BankNo()));
    p.ParamByName(QStringLiteral("BankRec")).SetAsInteger(cbBankRec->currentIndex());
    // Zero means no limit and is not sent. Entering 1001 and leaving the other field empty sets
    // FromCheckNo alone.
    if (edFromCheckNo->Value() > 0)
        p.ParamByName(QStringLiteral("FromCheckNo")).SetAsInteger(int(edFromCheckNo->Value()));
    if (edToCheckNo->Value() > 0)
        p.ParamByName(QStringLiteral("ToCheckNo")).SetAsInteger(int(edToCheckNo->Value()));
    p.ParamByName(QStringLiteral("PayStatus")).SetAsInteger(cbPayStatus->currentIndex());
}

QString TfmCheckRegDlg::Title()
{
    // Both arguments travel in one string separated by a tab, the bank account for %1 and the
    // reconciliation choice for %2.
    return Misc::FormatTabArgs(Translated("StrCheckRegisterTitle", "%STRCHECK% Register Report (Bank Acct # %1, %2)"),
                               cbBankAcct->currentText().trimmed() + QLatin1Char('\t') + cbBankRec->currentText());
}

void TfmCheckRegDlg::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    auto &report =
        static_cast<TrmCheckReg &>(CreateReport(TReportClass::Find(QStringLiteral("TrmCheckReg")), IsPreview));
    report.CheckRegDM = m_dm.get();
    report.CRBankRec = TrmCheckReg::TCRBankRec(cbBankRec->currentIndex());
    report.ReportTitle = Title();
    // True as soon as one end of the number range is given, by the same test that PrepareQuery
    // uses to send it.
    report.CheckNoExist = edFromCheckNo->Value() > 0 || edToCheckNo->Value() > 0;
    const QDate from = edFrom->Value(), to = edTo->Value();
    // A missing date reaches the report as a null QDateTime, which it can tell from a real one.
    report.FromDate = from.isValid() ? QDateTime(from, QTime()) : QDateTime();
    report.ToDate = to.isValid() ? QDateTime(to, QTime()) : QDateTime();
    PrintReport(IsPreview);
}
