/*
 * Lets the user pick an IC code, a date basis for each of three booking groups and a period, then
 * prints the matching rows or exports them by mail merge. Reset fills the basis lists,
 * PrepareQuery sends their positions to the data module as integers, and ExecuteReport passes the
 * module to the report or starts the export. FormCreate creates the module and calls Reset, so it
 * has to run before the lists or the module are used.
 */
#include "reconciliation/reports/TfmICExportDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TDMLocalICExport.h"
#include "reconciliation/reports/TrmICExport.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmICExportDlg, 171)

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

TfmICExportDlg::TfmICExportDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("IC Export"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Caption and control share a row because the counter moves on only after the control is
    // added. The captions thus appear in the order of the calls.
    auto add = [&](const QString &Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(Edit, row++, 1);
    };
    ComboBoxHomeCode = new TQLXComboHomeAgencyNo(pnMain);
    add(QStringLiteral("IC Code"), ComboBoxHomeCode, "ComboBoxHomeCode");
    const QString arc = Translated("StrARC", "ARC");
    ComboBoxSuppNonCC = new QComboBox(pnMain);
    add(arc + QStringLiteral("/Supplier Non-CC"), ComboBoxSuppNonCC, "ComboBoxSuppNonCC");
    ComboBoxSuppCC = new QComboBox(pnMain);
    add(arc + QStringLiteral("/Supplier CC"), ComboBoxSuppCC, "ComboBoxSuppCC");
    ComboBoxQuorvel = new QComboBox(pnMain);
    add(QStringLiteral("Quorvel"), ComboBoxQuorvel, "ComboBoxQuorvel");
    DateEdit1 = new TDateEdit(pnMain);
    add(QStringLiteral("From"), DateEdit1, "DateEdit1");
    DateEdit2 = new TDateEdit(pnMain);
    add(QStringLiteral("To"), DateEdit2, "DateEdit2");
    // Only the start of the period is declared as allowed to be blank here.
    DateEdit1->SetAllowBlank(true);
    ComboFormat = new QComboBox(pnMain);
    ComboFormat->addItems({QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    add(QStringLiteral("Output Format"), ComboFormat, "ComboFormat");
    pnMain->setMinimumSize(340, 220);
    Created();
}

TfmICExportDlg::~TfmICExportDlg()
{
    // Cleared because m_dm destroys the module before the base class destructor runs.
    LocalReportDM = nullptr;
}

void TfmICExportDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalICExport>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmICExportDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    ComboBoxHomeCode->Clear();
    const QString issue = Translated("StrIssueDt", "Issue Dt"), client = Translated("StrClientPymtDate", "Client Pymt Date"),
                  vendor = Translated("StrVendorPymtDate", "Vendor Pymt Date"), exclude = Translated("StrExclude", "Exclude");
    // The position is what PrepareQuery sends: 0 issue date, 1 client payment, 2 vendor payment, 3
    // exclude. Inserting or moving an entry would change the meaning of the numbers.
    for (QComboBox *c : {ComboBoxSuppNonCC, ComboBoxSuppCC}) {
        // Reset can run repeatedly, and without clear() each run would add the four entries again.
        c->clear();
        c->addItems({issue, client, vendor, exclude});
        c->setCurrentIndex(0);
    }
    ComboBoxQuorvel->clear();
    // This list has no client payment date, so its numbers differ from those above: vendor payment
    // is 1 here, not 2, and exclude is 2, not 3.
    ComboBoxQuorvel->addItems({issue, vendor, exclude});
    ComboBoxQuorvel->setCurrentIndex(0);
    DateEdit1->setText(QString());
    DateEdit2->SetDefaultDate(QStringLiteral("="));
    ComboFormat->setCurrentIndex(0);
}

void TfmICExportDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // For example, issue date for non-card items, vendor payment date for card items and Quorvel
    // excluded are sent as 0, 2 and 2.
    p.ParamByName(QStringLiteral("ARCSupplierNonCC")).SetAsInteger(ComboBoxSuppNonCC->currentIndex());
    p.ParamByName(QStringLiteral("ARCSupplierCC")).SetAsInteger(ComboBoxSuppCC->currentIndex());
    p.ParamByName(QStringLiteral("Quorvel")).SetAsInteger(ComboBoxQuorvel->currentIndex());
    // An empty from-date is the earliest date.
    const QDate from = DateEdit1->text().trimmed().isEmpty() ? QDate() : DateEdit1->Value();
    const QDate to = DateEdit2->text().trimmed().isEmpty() ? QDate() : DateEdit2->Value();
    // A blank edit gave a null QDate, which is not valid, so its parameter stays unset. A valid
    // date is sent with a null QTime, which QDateTime takes as midnight.
    if (from.isValid())
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime()));
    if (to.isValid())
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime()));
    // Set in every case, unlike the dates, with whatever number the combo holds.
    p.ParamByName(QStringLiteral("HomeNo")).SetAsLargeInt(ComboBoxHomeCode->HomeNo());
}

void TfmICExportDlg::ExecuteReport(bool IsPreview)
{
    // Index 1 is "Mail Merge". It returns early, so no report object is created for an export.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the registered name must belong to TrmICExport. The report uses
    // the dialog's own module, which must outlive it.
    auto &report =
        static_cast<TrmICExport &>(CreateReport(TReportClass::Find(QStringLiteral("TrmICExport")), IsPreview));
    report.ICExportDM = m_dm.get();
    report.ReportTitle = QStringLiteral("IC Export Report");
    report.ReportSubTitle = QStringLiteral("IC Code: ") + ComboBoxHomeCode->currentText().trimmed();
    PrintReport(IsPreview);
}
