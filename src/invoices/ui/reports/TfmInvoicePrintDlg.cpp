/*
 * Builds the invoice printing dialog, turns its controls into query parameters and passes the
 * print options on to the TrmKDVInvoice report. It has two modes: while InvoiceList is empty the
 * criteria controls choose the invoices, otherwise the listed record numbers do and the criteria
 * are disabled. FormCreate makes the data module that PrepareQuery, GetReportRecipient and
 * ExecuteReport dereference without a check, so it has to run before them. The dialog owns that
 * module; the base dialog and the report hold plain pointers to it.
 */
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "invoices/ui/reports/TrmKDVInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>

// A caller reaches this dialog by report id 64, so changing the number cuts off whoever opens it
// that way.
VESKO_REGISTER_REPORT_DIALOG(TfmInvoicePrintDlg, 64)

namespace
{
const int kInvoiceGroupType = 5;
const int kClientGroupType = 2;
// The invoice header/footer layouts.
const int kInvoiceHeaderFooterType = 1;
} // namespace

// Creates the controls in code and connects the handlers before calling Created(). FormCreate,
// Reset and PrepareQuery use the controls without null checks, so a new control has to be made
// above that call.
TfmInvoicePrintDlg::TfmInvoicePrintDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Invoice Printing"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // A captioned control in the left (Column 0) or right (Column 2) half of
    // a row; criteria captions are disabled with their controls.
    auto place = [&](const char *Caption, QWidget *W, const char *Name, int Column, bool Criterion = true) {
        // The row advances only after a right-half control, so calls have to come in pairs, Column
        // 0 and then 2. Two left-hand calls in a row would land in the same grid cells.
        auto *l = new QLabel(QString::fromLatin1(Caption), pnMain);
        grid->addWidget(l, row, Column);
        if (Criterion)
            m_criteriaLabels << l;
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(W, row, Column + 1);
        if (Column == 2)
            ++row;
    };
    auto dateEdit = [&] {
        auto *d = new TDateEdit(pnMain);
        // Blank is allowed because PrepareQuery sends a date only when it is valid, so either end
        // of the range can stay open.
        d->SetAllowBlank(true);
        return d;
    };
    auto numEdit = [&] {
        auto *n = new TNumEdit(pnMain);
        n->SetAllowBlank(true);
        n->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
        n->setMaxLength(10);
        return n;
    };
    auto combo = [&](bool Editable) {
        auto *c = new QComboBox(pnMain);
        c->setEditable(Editable);
        return c;
    };
    place("Issue Date From", EditIssueDateFrom = dateEdit(), "EditIssueDateFrom", 0);
    place("To", EditIssueDateTo = dateEdit(), "EditIssueDateTo", 2);
    place("Invoice Record No Min", NumEditRecordNoMin = numEdit(), "NumEditRecordNoMin", 0);
    place("Max", NumEditRecordNoMax = numEdit(), "NumEditRecordNoMax", 2);
    place("Invoice Number Min", NumEditInvoiceNoMin = numEdit(), "NumEditInvoiceNoMin", 0);
    place("Max", NumEditInvoiceNoMax = numEdit(), "NumEditInvoiceNoMax", 2);
    place("Invoice Group", ComboInvoiceGroup = combo(true), "ComboInvoiceGroup", 0);
    place("Invoice Valid/Voided", ComboValidVoided = combo(false), "ComboValidVoided", 2);
    // PrepareQuery sends the index of the chosen item, so the order is part of the query: All is
    // 0, Valid 1, Voided 2.
    ComboValidVoided->addItems({QStringLiteral("All"), QStringLiteral("Valid"), QStringLiteral("Voided")});
    place("Branch", ComboBranch = new TQLXComboBranch(pnMain), "ComboBranch", 0);
    ComboBranch->SetAllowBlank(true);
    place("Invoice Type", CheckListInvoiceType = new TVKComboCheckList(pnMain), "CheckListInvoiceType", 2);
    CheckListInvoiceType->SetItems(
        {QStringLiteral("Sale"), QStringLiteral("Refund"), QStringLiteral("Voucher"), QStringLiteral("Adjustment")});
    // The codes pair up with the captions above by position, so both lists must be changed
    // together.
    CheckListInvoiceType->SetLookup({QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("V"), QStringLiteral("A")});
    place("Client Name", EditClient = new TVKProfileEdit(pnMain), "EditClient", 0);
    EditClient->ProfileTypes = prIndividual | prCommercial;
    place("Client Group", ComboClientGroup = combo(true), "ComboClientGroup", 2);
    // False keeps the label out of m_criteriaLabels: the UDIDs are a print option and stay usable
    // when a caller names the invoices.
    place("Print UDID", CheckListUDID = new TVKComboCheckList(pnMain), "CheckListUDID", 0, false);
    place("Header/Footer", ComboHeaderFooter = new TQLXComboNumCDS(pnMain), "ComboHeaderFooter", 2, false);
    ComboHeaderFooter->SetAllowBlank(true);
    auto box = [&](const char *Name, const char *Caption, int Row, int Column) {
        auto *b = new QCheckBox(QString::fromLatin1(Caption), pnMain);
        b->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(b, Row, Column, 1, 2);
        return b;
    };
    // Seven pairs were placed above, so row is 7 here. The left box uses row as it is and the
    // right box increments it, which puts the boxes in rows 7 to 11 and the Print Items group in
    // row 12.
    CheckClientRemarks = box("CheckClientRemarks", "Print Client Remarks", row, 0);
    CheckInvoiceRemarks = box("CheckInvoiceRemarks", "Print Invoice Remarks", row++, 2);
    CheckAirSegments = box("CheckAirSegments", "Print Air Segment Information", row, 0);
    CheckHotelAddr = box("CheckHotelAddr", "Print Hotel Address", row++, 2);
    CheckQuorvelPricing = box("CheckQuorvelPricing", "Print Commission Tracking Prices", row, 0);
    CheckPrintVoids = box("CheckPrintVoids", "Print Voided Bookings", row++, 2);
    CheckOpenOnly = box("CheckOpenOnly", "Only Print Open Invoices", row, 0);
    CheckContinuous = box("CheckContinuous", "Print Multiple Invoices As One Job", row++, 2);
    CheckDiscount = box("CheckDiscount", "Print Discount Total", row, 0);
    CheckItinerary = box("CheckItinerary", "Print Itinerary", row++, 2);
    GroupPrintItems = new QGroupBox(QStringLiteral("Print Items"), pnMain);
    GroupPrintItems->setObjectName(QStringLiteral("GroupPrintItems"));
    auto *items = new QGridLayout(GroupPrintItems);
    CheckPrintInvoice = new QCheckBox(QStringLiteral("Invoice"), GroupPrintItems);
    CheckPrintServicio = new QCheckBox(QStringLiteral("Doc. De Servicio"), GroupPrintItems);
    CheckPrintFactura = new QCheckBox(QStringLiteral("Factura"), GroupPrintItems);
    EditServicioPrinter = new QLineEdit(GroupPrintItems);
    EditFacturaPrinter = new QLineEdit(GroupPrintItems);
    BtnSelectBookings = new QPushButton(QStringLiteral("Select Bookings"), GroupPrintItems);
    items->addWidget(CheckPrintInvoice, 0, 0);
    items->addWidget(CheckPrintServicio, 1, 0);
    items->addWidget(EditServicioPrinter, 1, 1);
    items->addWidget(CheckPrintFactura, 2, 0);
    items->addWidget(EditFacturaPrinter, 2, 1);
    items->addWidget(BtnSelectBookings, 3, 0);
    grid->addWidget(GroupPrintItems, row++, 0, 1, 4);
    connect(EditServicioPrinter, &QLineEdit::textEdited, this, [this] { ServicioPrinterChanged = true; });
    connect(EditFacturaPrinter, &QLineEdit::textEdited, this, [this] { FacturaPrinterChanged = true; });
    pnMain->setMinimumSize(620, 360);

    connect(NumEditRecordNoMin, &TBaseEdit::OnValueChanged, this, [this](TBaseEdit *) { NumEditRecordNoMinValueChanged(); });
    connect(NumEditInvoiceNoMin, &TBaseEdit::OnValueChanged, this,
            [this](TBaseEdit *) { NumEditInvoiceNoMinValueChanged(); });
    connect(EditClient, &TVKBaseComboEdit::OnValueChanged, this, [this](TVKBaseComboEdit *) { EditClientValueChanged(); });
    // currentTextChanged also fires when code changes the text, so clearing a group in Reset or
    // EditClientValueChanged passes through ComboGroupChange as well.
    connect(ComboClientGroup, &QComboBox::currentTextChanged, this, [this] { ComboGroupChange(); });
    connect(ComboInvoiceGroup, &QComboBox::currentTextChanged, this, [this] { ComboGroupChange(); });
    Created();
}

TfmInvoicePrintDlg::~TfmInvoicePrintDlg()
{
    // m_dm frees the module before the base destructor runs, so the base must not be left with a
    // pointer to it.
    LocalReportDM = nullptr;
}

QVariantList TfmInvoicePrintDlg::InvoiceListValues() const
{
    QVariantList values;
    for (qint64 n : InvoiceList)
        values << n;
    return values;
}

// Replaces the whole list and switches the mode at once. Values may be anything that converts to a
// positive number, so 12 and "15" are accepted while 0, -3 and "abc" raise an exception; an empty
// list brings the criteria back.
void TfmInvoicePrintDlg::SetInvoiceListValues(const QVariantList &Values)
{
    InvoiceList.clear();
    for (const QVariant &v : Values) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n <= 0)
            throw Exception(QStringLiteral("Invalid Invoice Number: ") + v.toString());
        InvoiceList << n;
    }
    FormActivate();
}

// Creates the data module, fills the lists, and resets last because Reset sets values in the lists
// filled here.
void TfmInvoicePrintDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVInvoicePrint>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    ComboInvoiceGroup->addItems(defaults.GroupNames(kInvoiceGroupType));
    ComboClientGroup->addItems(defaults.GroupNames(kClientGroupType));
    QStringList udids, numbers;
    for (const TGlobalDefaults::TNumberedText &u : defaults.UDIDDescNoList) {
        udids << u.Text;
        numbers << QString::number(u.No);
    }
    CheckListUDID->SetItems(udids);
    CheckListUDID->SetLookup(numbers);
    // Without the global module the combo gets no dataset; Reset then leaves it alone and
    // ExecuteReport passes -1.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        ComboHeaderFooter->SetDataset(&global->InvoiceHeaderFooterCDS());
    GroupPrintItems->setVisible(TSessionValues::Current().CountryVersionNo == 3);
    Reset(true);
}

void TfmInvoicePrintDlg::FormShow()
{
    TfmBaseReportDlg::FormShow();
    // InvoiceList is public and can be filled without its setter, so the enabled state is worked
    // out again on showing.
    FormActivate();
}

QList<QWidget *> TfmInvoicePrintDlg::CriteriaControls() const
{
    return {EditIssueDateFrom, EditIssueDateTo,      NumEditRecordNoMin, NumEditRecordNoMax,
            NumEditInvoiceNoMin, NumEditInvoiceNoMax, ComboInvoiceGroup,  ComboValidVoided,
            ComboBranch,        CheckListInvoiceType, EditClient,         ComboClientGroup};
}

void TfmInvoicePrintDlg::FormActivate()
{
    const bool criteria = InvoiceList.isEmpty();
    for (QWidget *w : CriteriaControls())
        w->setEnabled(criteria);
    for (QLabel *l : std::as_const(m_criteriaLabels))
        l->setEnabled(criteria);
    // The loop above has just enabled both the client and the client group, so their exclusion has
    // to be applied again.
    if (criteria)
        ComboGroupChange();
}

void TfmInvoicePrintDlg::Reset(bool LoadDefaults)
{
    for (TDateEdit *d : {EditIssueDateFrom, EditIssueDateTo})
        d->setText(QString());
    for (TNumEdit *n : {NumEditRecordNoMin, NumEditRecordNoMax, NumEditInvoiceNoMin, NumEditInvoiceNoMax})
        n->setText(QString());
    ComboInvoiceGroup->setCurrentIndex(-1);
    ComboInvoiceGroup->setEditText(QString());
    ComboValidVoided->setCurrentIndex(0);
    ComboBranch->SetBranchNo(-1);
    CheckListInvoiceType->SetAllChecked(true);
    EditClient->SetProfileNameAndNo(QString(), 0);
    ComboClientGroup->setCurrentIndex(-1);
    ComboClientGroup->setEditText(QString());
    CheckListUDID->SetAllChecked(false);
    if (ComboHeaderFooter->Dataset())
        ComboHeaderFooter->SetValue(-1);
    for (QCheckBox *b : {CheckClientRemarks, CheckInvoiceRemarks, CheckAirSegments, CheckHotelAddr, CheckDiscount})
        b->setChecked(true);
    for (QCheckBox *b : {CheckPrintVoids, CheckQuorvelPricing, CheckOpenOnly, CheckItinerary})
        b->setChecked(false);
    TfmBaseReportDlg::Reset(LoadDefaults);
    if (InvoiceList.isEmpty())
        ComboGroupChange();
}

void TfmInvoicePrintDlg::NumEditRecordNoMinValueChanged()
{
    // With Max still 0, a Min of 1500 gives the range 1500 to 1500, so a single invoice needs one
    // entry. A Max that is already set is kept.
    if (NumEditRecordNoMax->Value() == 0)
        NumEditRecordNoMax->SetValue(NumEditRecordNoMin->Value());
}

void TfmInvoicePrintDlg::NumEditInvoiceNoMinValueChanged()
{
    if (NumEditInvoiceNoMax->Value() == 0)
        NumEditInvoiceNoMax->SetValue(NumEditInvoiceNoMin->Value());
}

void TfmInvoicePrintDlg::EditClientValueChanged()
{
    if (EditClient->ProfileNo() > 0) {
        ComboClientGroup->setCurrentIndex(-1);
        ComboClientGroup->setEditText(QString());
    }
    ComboGroupChange();
}

// Works out which of client and client group can be edited. Neither set leaves both enabled, a
// client disables the group, and a group alone disables the client. With a caller's invoices it
// does nothing, so that the disabling done by FormActivate stands.
void TfmInvoicePrintDlg::ComboGroupChange()
{
    if (!InvoiceList.isEmpty())
        return;
    const bool client = EditClient->ProfileNo() > 0;
    const bool group = !ComboClientGroup->currentText().trimmed().isEmpty();
    // A typed name without a profile number would otherwise stay visible in the disabled control
    // although it selects no client.
    if (group && !client && !EditClient->text().isEmpty())
        EditClient->SetProfileNameAndNo(QString(), 0);
    ComboClientGroup->setEnabled(!client);
    // If both are set the client stays editable; without the second test both controls would be
    // disabled and the user could clear neither.
    EditClient->setEnabled(!group || client);
}

// Fills the module's parameters after the base class has done its part. The caller's list and the
// criteria are alternatives, while PrintVoids, PrintSegments and the UDIDs are handled in both
// modes.
void TfmInvoicePrintDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto set = [&p](const char *Name, const QVariant &Value) { p.ParamByName(QString::fromLatin1(Name)).SetValue(Value); };
    if (!InvoiceList.isEmpty()) {
        QStringList numbers;
        for (qint64 n : std::as_const(InvoiceList))
            numbers << QString::number(n);
        set("InvoiceNoList", numbers.join(u','));
    } else {
        const QDate from = EditIssueDateFrom->Value(), to = EditIssueDateTo->Value();
        if (from.isValid())
            set("IssueDateFrom", QDateTime(from, QTime()));
        if (to.isValid())
            set("IssueDateTo", QDateTime(to, QTime()));
        set("InvoiceRecNoMin", NumEditRecordNoMin->Value());
        set("InvoiceRecNoMax", NumEditRecordNoMax->Value());
        set("InvoiceNoMin", NumEditInvoiceNoMin->Value());
        set("InvoiceNoMax", NumEditInvoiceNoMax->Value());
        set("InvoiceGroup", ComboInvoiceGroup->currentText().trimmed());
        set("BranchNo", ComboBranch->BranchNo());
        set("ClientNo", qMax<qint64>(EditClient->ProfileNo(), 0));
        set("ClientGroup", ComboClientGroup->currentText().trimmed());
        set("ValidVoided", ComboValidVoided->currentIndex());
        set("OpenOnly", CheckOpenOnly->isChecked());
        // Nothing checked and everything checked both mean no type restriction, so the parameter
        // is sent only for a real subset, such as Sale and Refund.
        if (CheckListInvoiceType->SomethingChecked() && !CheckListInvoiceType->AllChecked())
            set("InvoiceTypeList", CheckListInvoiceType->CheckedValueList());
    }
    set("PrintVoids", CheckPrintVoids->isChecked());
    set("PrintSegments", CheckAirSegments->isChecked());
    if (CheckListUDID->SomethingChecked())
        set("UDIDList", CheckListUDID->CheckedValueList());
}

// Reads the record the main dataset stands on, so the result changes as the invoices are stepped
// through. A missing or null field gives an empty text.
void TfmInvoicePrintDlg::GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                                            QString &ProfileFax)
{
    TClientDataSet &inv = *m_dm->GetMainQueryDataset();
    auto text = [&inv](const char *Name) {
        TField *f = inv.FindField(QString::fromLatin1(Name));
        return f && !f->IsNull() ? f->AsString().trimmed() : QString();
    };
    ProfileName = text("ClientName");
    ProfileEmail = text("CEMail");
    ProfileFax = text("CFax");
    ReportName = text("InvoiceNumber") + u' ' + ProfileName;
    if (ReportForm)
        ReportForm->ReportTitle = ReportName;
}

void TfmInvoicePrintDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked and relies on the registered name TrmKDVInvoice standing for that very
    // class.
    auto &report =
        static_cast<TrmKDVInvoice &>(CreateReport(TReportClass::Find(QStringLiteral("TrmKDVInvoice")), IsPreview));
    // Borrowed, so the module has to outlive the report. It is set before printing starts because
    // DefineTables adds no invoice tables without it.
    report.InvoicePrintDM = m_dm.get();
    report.ReportTitle = windowTitle();
    report.IPAirSegments = CheckAirSegments->isChecked();
    report.IPQuorvelPricing = CheckQuorvelPricing->isChecked();
    report.IPHotelAddr = CheckHotelAddr->isChecked();
    report.IPInvoiceRemarks = CheckInvoiceRemarks->isChecked();
    report.IPClientRemarks = CheckClientRemarks->isChecked();
    report.IPPrintItin = CheckItinerary->isChecked();
    report.PrintContinuous = CheckContinuous->isChecked();
    report.PrintDiscount = CheckDiscount->isChecked();
    report.IPClientGroup = ComboClientGroup->currentText().trimmed();
    report.HeaderFooterNo = ComboHeaderFooter->Dataset() ? int(ComboHeaderFooter->Value()) : -1;
    report.HeaderFooterType = kInvoiceHeaderFooterType;
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    report.GSTVATTaxCode = defaults.GSTVATTaxCode;
    report.Tax1Codes = defaults.Tax1Code;
    report.Tax2Codes = defaults.Tax2Code;
    report.Tax3Codes = defaults.Tax3Code;
    report.Tax4Codes = defaults.Tax4Code;
    report.AgencyCurrencyCode = defaults.DefaultCurrencyCode;
    report.CountryVersionNo = TSessionValues::Current().CountryVersionNo;
    // As one job, the report's own InvoiceTable walks through the invoices; otherwise the report
    // prints the current one and does not move the invoice dataset itself.
    if (report.PrintContinuous)
        PrintReport(IsPreview);
    else
        PrintReportMulti(IsPreview);
}
