/*
 * Adapts a shared balance form to vendors and chooses between two report classes or a mail merge.
 * The base class supplies the common fields, lists and parameter writing; this class adds the
 * foreign currency box, the vendor picker, the titles and the data module. FormCreate must make
 * the module before PrepareQuery and ExecuteReport use it. The format choice steers both the
 * foreign currency box and the titles.
 */
#include "statements/ui/TfmVendorBalanceQuery.h"

#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TrmVendorBalances.h"
#include "statements/ui/TrmVendorBalancesByAgent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

VESKO_REGISTER_REPORT_DIALOG(TfmVendorBalanceQuery, 54)

namespace
{
// Vendor groups are groups of type 4.
constexpr int kVendorGroupType = 4;
} // namespace

// Returns 0 when the query dialog sets no number.
std::function<qint64(const QString &Name)> TfmVendorBalanceQuery::PickVendor = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(2, Name, no);
    return no;
};

TfmVendorBalanceQuery::TfmVendorBalanceQuery(QWidget *Owner, bool Modal)
    : TfmBaseBalanceQuery(Owner, Modal, QStringLiteral("Vendor"),
                          {QStringLiteral("None"), QStringLiteral("30/60/90"), QStringLiteral("15/30/45"),
                           QStringLiteral("7/14/21")},
                          {QStringLiteral("Vendor Name"), QStringLiteral("Vendor Id"), QStringLiteral("Agent")})
{
    setWindowTitle(QStringLiteral("Vendor Balance Report"));
    // These are second names for widgets the base class created, not new ones. Both pointers refer
    // to the same object, so a change through either shows in both.
    EditVendorName = EditProfile;
    EditVendorName->ProfileTypes = prVendor;
    VendorButton = ProfileButton;
    EditVendorGroup = EditGroup;
    cbForeign = new QCheckBox(QStringLiteral("Print Foreign Currency Values"), pnMain);
    cbForeign->setObjectName(QStringLiteral("cbForeign"));
    // Takes the next free grid row from the base class and moves the counter on, so that later
    // rows do not land on this one.
    Grid->addWidget(cbForeign, NextRow++, 1);
    pnMain->setMinimumSize(380, 320);
    connect(cbFormat, &QComboBox::currentIndexChanged, this, &TfmVendorBalanceQuery::cbFormatChange);
    Created();
}

// Clears the base class's plain pointer before m_dm deletes the module it points to.
TfmVendorBalanceQuery::~TfmVendorBalanceQuery()
{
    LocalReportDM = nullptr;
}

void TfmVendorBalanceQuery::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorBalances>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // The lists are filled before Reset(true), so the starting selections apply to complete lists.
    FillLists(kVendorGroupType);
    Reset(true);
}

void TfmVendorBalanceQuery::Reset(bool LoadDefaults)
{
    cbForeign->setChecked(false);
    TfmBaseBalanceQuery::Reset(LoadDefaults);
    // Called directly, because resetting the format to the index it already has sends no change
    // signal and the foreign currency box would keep its old state.
    cbFormatChange();
}

void TfmVendorBalanceQuery::cbFormatChange()
{
    // Foreign amounts print with the bookings only.
    cbForeign->setEnabled(DetailFormat());
}

void TfmVendorBalanceQuery::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    // The base class writes the shared parameters; the two names tell it where this query expects
    // the vendor and the vendor group.
    SetBalanceParams(m_dm->GetParams(), QStringLiteral("VendorNo"), QStringLiteral("VendorGroup"));
}

QString TfmVendorBalanceQuery::Title()
{
    const bool detail = DetailFormat();
    if (cbSortBy->currentIndex() == SortByAgent)
        return detail ? QStringLiteral("Vendor Balance Detail Report By Agent")
                      : QStringLiteral("Vendor Balance Summary Report By Agent");
    return detail ? QStringLiteral("Vendor Balance Detail Report") : QStringLiteral("Vendor Balance Summary Report");
}

// Starts the date part with a space so that it can follow other text. Without a date, just the
// branch part remains, and the date edit is not asked for a value.
QString TfmVendorBalanceQuery::SubTitle()
{
    QString sub;
    if (!deAsOf->text().trimmed().isEmpty())
        sub = QStringLiteral(" (As Of %1)").arg(SessionRoutines::DateToText(deAsOf->Value()));
    return sub + BranchSubTitle();
}

void TfmVendorBalanceQuery::ExecuteReport(bool IsPreview)
{
    // Index 1 is the mail merge, which needs no report object and so returns first.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // Sorting by agent switches to a different report class. That branch sets neither aging nor
    // foreign currency; those go to the vendor report alone.
    if (cbSortBy->currentIndex() == SortByAgent) {
        auto &report = static_cast<TrmVendorBalancesByAgent &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmVendorBalancesByAgent")), IsPreview));
        report.LocalVendorBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
        report.AsOfDate = AsOfUsed();
    } else {
        auto &report = static_cast<TrmVendorBalances &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmVendorBalances")), IsPreview));
        report.LocalVendorBalancesDM = m_dm.get();
        report.DetailFormat = DetailFormat();
        report.Aging = cbAging->currentIndex();
        report.PrintForeignCurrency = cbForeign->isChecked();
        report.ReportTitle = Title();
        report.ReportSubTitle = SubTitle();
        report.AsOfDate = AsOfUsed();
    }
    PrintReport(IsPreview);
}
