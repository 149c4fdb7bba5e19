/*
 * Lets the user narrow invoices by date, number, amount, void state and branch, then prints the
 * matching analysis. The constructor builds the controls, and FormCreate attaches the data module
 * and sets the starting values through Reset. PrepareQuery copies the filled-in criteria into the
 * module's parameters, and ExecuteReport hands the same module and the dates to the report object.
 * Both dereference m_dm, so FormCreate has to run before either of them.
 */
#include "salesreports/reports/TfmInvoiceAnalysisDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/ReportDateEdits.h"
#include "salesreports/reports/TDMLocalInvoiceAnalysis.h"
#include "salesreports/reports/TrmInvoiceAnalysis.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmInvoiceAnalysisDlg, 61)

TfmInvoiceAnalysisDlg::TfmInvoiceAnalysisDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Invoice Analysis Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Lays out one grid row and moves on to the next. A null Max leaves columns 2 and 3 empty,
    // which is how single-value criteria such as the dates and the branch share this helper with
    // the Min/Max pairs.
    auto pair = [&](const QString &Caption, QWidget *Min, const char *MinName, QWidget *Max, const char *MaxName) {
        Min->setObjectName(QString::fromLatin1(MinName));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(Min, row, 1);
        if (Max) {
            Max->setObjectName(QString::fromLatin1(MaxName));
            grid->addWidget(new QLabel(QStringLiteral("Max"), pnMain), row, 2);
            grid->addWidget(Max, row, 3);
        }
        ++row;
    };
    // Blank has to be allowed in these editors, because PrepareQuery reads an empty field as "no
    // limit".
    auto date = [&] {
        auto *d = new TDateEdit(pnMain);
        d->SetAllowBlank(true);
        return d;
    };
    auto number = [&] {
        auto *n = new TNumEdit(pnMain);
        n->SetAllowBlank(true);
        return n;
    };
    auto amount = [&] {
        auto *a = new TDecimalEdit(pnMain);
        a->SetAllowBlank(true);
        a->SetIsCurrency(true);
        return a;
    };
    DateEdit1 = date();
    DateEdit2 = date();
    pair(QStringLiteral("From"), DateEdit1, "DateEdit1", nullptr, nullptr);
    pair(QStringLiteral("To"), DateEdit2, "DateEdit2", nullptr, nullptr);
    NumEditRecordNoMin = number();
    NumEditRecordNoMax = number();
    pair(QStringLiteral("Invoice Record No Min"), NumEditRecordNoMin, "NumEditRecordNoMin", NumEditRecordNoMax,
         "NumEditRecordNoMax");
    NumEditInvoiceNoMin = number();
    NumEditInvoiceNoMax = number();
    pair(QStringLiteral("Invoice Number Min"), NumEditInvoiceNoMin, "NumEditInvoiceNoMin", NumEditInvoiceNoMax,
         "NumEditInvoiceNoMax");
    DecimalEditInvoiceTotalMin = amount();
    DecimalEditInvoiceTotalMax = amount();
    pair(QStringLiteral("Invoice Total Min"), DecimalEditInvoiceTotalMin, "DecimalEditInvoiceTotalMin",
         DecimalEditInvoiceTotalMax, "DecimalEditInvoiceTotalMax");
    DecimalEditCommTotalMin = amount();
    DecimalEditCommTotalMax = amount();
    pair(QStringLiteral("Commission Total Min"), DecimalEditCommTotalMin, "DecimalEditCommTotalMin",
         DecimalEditCommTotalMax, "DecimalEditCommTotalMax");
    ComboBoxValidVoid = new QComboBox(pnMain);
    // The order is part of the query's contract: PrepareQuery sends the index itself, so All is 0,
    // Valid is 1 and Voided is 2.
    ComboBoxValidVoid->addItems({QStringLiteral("All"), QStringLiteral("Valid"), QStringLiteral("Voided")});
    pair(QStringLiteral("Invoice Valid/Voided"), ComboBoxValidVoid, "ComboBoxValidVoid", nullptr, nullptr);
    NumEditBranch = new TQLXComboBranch(pnMain);
    NumEditBranch->SetAllowBlank(true);
    pair(QStringLiteral("Branch"), NumEditBranch, "NumEditBranch", nullptr, nullptr);
    ComboBoxBranchGroup = new TQLXComboNumCDS(pnMain);
    ComboBoxBranchGroup->SetAllowBlank(true);
    ComboBoxBranchGroup->SetItemDescription(QStringLiteral("Branch Group"));
    pair(QStringLiteral("Branch Group"), ComboBoxBranchGroup, "ComboBoxBranchGroup", nullptr, nullptr);
    // Comes last, once every control exists, since Reset dereferences all of them.
    Created();
}

TfmInvoiceAnalysisDlg::~TfmInvoiceAnalysisDlg()
{
    // LocalReportDM points at the object m_dm owns. Members are destroyed before the base class
    // destructor runs, so without this the base would be left holding a dangling pointer.
    LocalReportDM = nullptr;
}

void TfmInvoiceAnalysisDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceAnalysis>(TDMAppServerClient::ProcessConnection());
    // The base gets a plain pointer only; ownership stays with m_dm.
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmInvoiceAnalysisDlg::Reset(bool LoadDefaults)
{
    // LoadDefaults matters only to the base. The values below are set the same way whichever flag
    // is passed, and they overwrite whatever the base put in these controls.
    TfmBaseReportDlg::Reset(LoadDefaults);
    DateEdit1->setText(QString());
    // With From blank and To set to today, an untouched form covers everything up to the current
    // day.
    DateEdit2->SetValue(QDate::currentDate());
    for (TNumEdit *n : {NumEditRecordNoMin, NumEditRecordNoMax, NumEditInvoiceNoMin, NumEditInvoiceNoMax})
        n->setText(QString());
    for (TDecimalEdit *d : {DecimalEditInvoiceTotalMin, DecimalEditInvoiceTotalMax, DecimalEditCommTotalMin,
                            DecimalEditCommTotalMax})
        d->setText(QString());
    ComboBoxValidVoid->setCurrentIndex(0);
    NumEditBranch->SetBranchNo(-1);
    // The global module may be absent, in which case the combo keeps the dataset it has, if any.
    // The comparison skips rebinding when a later Reset finds the same dataset already attached.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        if (ComboBoxBranchGroup->Dataset() != &global->BranchGroupCDS()) {
            ComboBoxBranchGroup->clear();
            ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
        }
    // -1 stands for no choice here and for the branch above: PrepareQuery sends only values of 0
    // or more.
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
}

// Assigns only the criteria that are filled in. A blank one is not touched here, so its parameter
// stays as the base PrepareQuery left it.
void TfmInvoiceAnalysisDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    if (const QDateTime from = ReportDayOf(DateEdit1); from.isValid())
        param("FromDate").SetAsDateTime(from);
    if (const QDateTime to = ReportDayOf(DateEdit2); to.isValid())
        param("ToDate").SetAsDateTime(to);
    if (const qint64 branch = NumEditBranch->BranchNo(); branch >= 0)
        param("BranchNo").SetAsInteger(int(branch));
    if (ComboBoxBranchGroup->Dataset())
        if (const qint64 group = ComboBoxBranchGroup->Value(); group >= 0)
            param("BranchGroup").SetAsInteger(int(group));
    // The text is tested rather than the value, so a typed 0 counts as a real bound while an empty
    // field sets none.
    for (auto [edit, name] : {std::pair{NumEditRecordNoMin, "RecordNoMin"}, std::pair{NumEditRecordNoMax, "RecordNoMax"},
                              std::pair{NumEditInvoiceNoMin, "InvoiceNoMin"},
                              std::pair{NumEditInvoiceNoMax, "InvoiceNoMax"}})
        if (!edit->text().trimmed().isEmpty())
            param(name).SetAsLargeInt(edit->Value());
    // Same blank test as for the numbers; the amounts are passed on as doubles.
    for (auto [edit, name] : {std::pair{DecimalEditInvoiceTotalMin, "InvoiceTotalMin"},
                              std::pair{DecimalEditInvoiceTotalMax, "InvoiceTotalMax"},
                              std::pair{DecimalEditCommTotalMin, "CommTotalMin"},
                              std::pair{DecimalEditCommTotalMax, "CommTotalMax"}})
        if (!edit->text().trimmed().isEmpty())
            param(name).SetAsFloat(double(edit->Value()));
    // Sent on every run, since index 0 (All) is itself a meaningful value.
    param("ValidVoided").SetAsInteger(ComboBoxValidVoid->currentIndex());
}

void TfmInvoiceAnalysisDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the class registered under this name must be TrmInvoiceAnalysis or
    // derive from it.
    auto &report = static_cast<TrmInvoiceAnalysis &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmInvoiceAnalysis")), IsPreview));
    // The report borrows the module, which the dialog goes on owning. These fields must be set
    // before PrintReport, which starts the output.
    report.DMLocalInvoiceAnalysis = m_dm.get();
    report.FromDate = ReportDayOf(DateEdit1);
    report.ToDate = ReportDayOf(DateEdit2);
    report.ReportTitle = windowTitle();
    PrintReport(IsPreview);
}
