/*
 * Runs the financial modeling report for an optional date range and branch. The constructor lays
 * out the controls, and FormCreate creates the data module, loads the branches and applies the
 * defaults through Reset. PrepareQuery copies the controls into the module's parameters, clearing
 * those left blank, and ExecuteReport passes the module and the same dates to the report. Both
 * read dates through DayOf, so query and headings agree on what a blank edit means.
 */
#include "ledger/ui/reports/TfmFinModRepDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalFInMod.h"
#include "ledger/ui/reports/TrmFinMod.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmFinModRepDlg, 151)

namespace
{
QDateTime DayOf(TDateEdit *Edit)
{
    // An invalid date raises the edit's own error here.
    const QDate d = Edit->text().trimmed().isEmpty() ? QDate() : Edit->Value();
    // Qt takes a null time with a valid date as midnight, so the result is the start of that day.
    // A blank edit gives a null QDateTime.
    return d.isValid() ? QDateTime(d, QTime()) : QDateTime();
}
} // namespace

TfmFinModRepDlg::TfmFinModRepDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Financial Modeling"));
    auto *grid = new QGridLayout(pnMain);
    auto label = [&](const char *Caption, int Row, int Col) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), pnMain), Row, Col);
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = new TDateEdit(pnMain);
        d->setObjectName(QString::fromLatin1(Name));
        d->SetAllowBlank(true);
        d->SetResolveDateExpr(false);
        grid->addWidget(d, Row, Col);
        return d;
    };
    label("From", 0, 0);
    FromDate = date("FromDate", 0, 1);
    label("To", 0, 2);
    ToDate = date("ToDate", 0, 3);
    label("Branch", 1, 0);
    BranchCombo = new TQLXComboBranch(pnMain);
    BranchCombo->setObjectName(QStringLiteral("BranchCombo"));
    BranchCombo->SetAllowBlank(true);
    grid->addWidget(BranchCombo, 1, 1, 1, 3);
    PseudoPostCheckBox = new QCheckBox(QStringLiteral("Pseudo Post"), pnMain);
    PseudoPostCheckBox->setObjectName(QStringLiteral("PseudoPostCheckBox"));
    grid->addWidget(PseudoPostCheckBox, 2, 1, 1, 3);
    // Shown as the program always showed it; the report has one kind.
    label("Type", 3, 0);
    TypeCombo = new QComboBox(pnMain);
    TypeCombo->setObjectName(QStringLiteral("TypeCombo"));
    TypeCombo->addItems({QStringLiteral("Air"), QStringLiteral("Hotel/Car")});
    // "Analysis" is not one of the items, and setEditText works only on an editable combo, so this
    // must come first. Neither Reset nor PrepareQuery touches the combo.
    TypeCombo->setEditable(true);
    TypeCombo->setEditText(QStringLiteral("Analysis"));
    TypeCombo->setEnabled(false);
    grid->addWidget(TypeCombo, 3, 1, 1, 3);
    pnMain->setMinimumSize(360, 150);
    Created();
}

TfmFinModRepDlg::~TfmFinModRepDlg()
{
    // The base holds a raw pointer to what m_dm owns, and m_dm goes before the base destructor
    // runs.
    LocalReportDM = nullptr;
}

void TfmFinModRepDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalFInMod>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // The branches are loaded before Reset, which sets the combo's selection.
    BranchCombo->LoadItems();
    Reset(true);
}

void TfmFinModRepDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    FromDate->setText(QString());
    ToDate->setText(QString());
    // PrepareQuery takes a negative number as no branch and clears BranchNo.
    BranchCombo->SetNumber(-1);
    PseudoPostCheckBox->setChecked(true);
}

void TfmFinModRepDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // The module is kept between runs, so a blank date clears its parameter explicitly and an
    // earlier date cannot linger.
    for (auto [edit, name] : {std::pair{FromDate, "FromDate"}, std::pair{ToDate, "ToDate"}}) {
        const QDateTime d = DayOf(edit);
        if (d.isValid())
            p.ParamByName(QString::fromLatin1(name)).SetValue(d);
        else
            p.ParamByName(QString::fromLatin1(name)).Clear();
    }
    const qint64 branch = BranchCombo->GetNumber();
    // Zero counts as a real branch number; only negative values mean no choice.
    if (branch >= 0)
        p.ParamByName(QStringLiteral("BranchNo")).SetAsInteger(int(branch));
    else
        p.ParamByName(QStringLiteral("BranchNo")).Clear();
    p.ParamByName(QStringLiteral("PseudoPost")).SetValue(PseudoPostCheckBox->isChecked());
}

QString TfmFinModRepDlg::Title()
{
    return Translate::TranslationManager().StrSubstitute(QStringLiteral("%StrVeskoForWindows% Financial Modeling"));
}

void TfmFinModRepDlg::ExecuteReport(bool IsPreview)
{
    // The static_cast relies on this name being registered for TrmFinMod.
    auto &report =
        static_cast<TrmFinMod &>(CreateReport(TReportClass::Find(QStringLiteral("TrmFinMod")), IsPreview));
    report.DMLocalFinMod = m_dm.get();
    report.FromDate = DayOf(FromDate);
    report.ToDate = DayOf(ToDate);
    report.ReportTitle = Title();
    PrintReport(IsPreview);
}
