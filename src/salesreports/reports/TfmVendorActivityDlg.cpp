/*
 * Adds two vendor filters, invoice type and preferred vendors, to the shared activity dialog and
 * carries them into the query, the printed criteria and the report. The constructor builds the
 * widgets; FormCreate creates the data module, which PrepareQuery and ExecuteReport dereference,
 * so it has to run before either. The dialog owns that module and lends plain pointers to it to
 * its base class and to the report.
 */
#include "salesreports/reports/TfmVendorActivityDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslateWord.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalVendorActivity.h"
#include "salesreports/reports/TrmVendorActivity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

VESKO_REGISTER_REPORT_DIALOG(TfmVendorActivityDlg, 76)

namespace
{
using Translate::Word;
} // namespace

TfmVendorActivityDlg::TfmVendorActivityDlg(QWidget *Owner, bool Modal)
    : TfmBaseActivityDlg(Owner, Modal, Word("StrVendor", "Vendor"),
                         {Word("StrVendorName", "Vendor Name"), Word("StrTotalSales", "Total Sales"),
                          Word("StrTotalCommission", "Total Commission")})
{
    setWindowTitle(QStringLiteral("Vendor Activity Report"));
    EditProfileName->setObjectName(QStringLiteral("EditVendorName"));
    EditProfileName->ProfileTypes = prVendor;
    ProfileButton->setObjectName(QStringLiteral("VendorButton"));
    ProfileGroupCond->setObjectName(QStringLiteral("VendorGroupCond"));
    ProfileGroup->setObjectName(QStringLiteral("VendorGroup"));
    BtnGroupsSelection->setObjectName(QStringLiteral("BtnVendorGroupsSelection"));
    ComboBoxInvoiceType = new QComboBox(pnMain);
    // The position in this list is what PrepareQuery sends: 0 all, 1 incoming, 2 outgoing.
    // Reordering the items changes the meaning of the parameter.
    ComboBoxInvoiceType->addItems({Word("StrAll", "All"), Word("StrIncoming", "Incoming"), Word("StrOutgoing", "Outgoing")});
    Place(QStringLiteral("Invoice Type"), ComboBoxInvoiceType, "ComboBoxInvoiceType");
    OnlyPrefVendorCheckbox = new QCheckBox(QStringLiteral("Only Preferred Vendors"), pnMain);
    Place(QString(), OnlyPrefVendorCheckbox, "OnlyPrefVendorCheckbox");
    Created();
}

TfmVendorActivityDlg::~TfmVendorActivityDlg()
{
    // m_dm is destroyed after this body but before the base destructor runs, so the base's pointer
    // is cleared first and cannot dangle there.
    LocalReportDM = nullptr;
}

void TfmVendorActivityDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorActivity>(TDMAppServerClient::ProcessConnection());
    // Set before Finish(), so the base already has its module by then; ownership stays with m_dm.
    LocalReportDM = m_dm.get();
    Finish();
}

void TfmVendorActivityDlg::Reset(bool LoadDefaults)
{
    TfmBaseActivityDlg::Reset(LoadDefaults);
    // Everything up to today; Supplier and Quorvel.
    FromEditDate1->setText(QString());
    ListBoxSubmitTo->SetAllChecked(true);
    // Checking everything and then clearing entry 0 selects all but the first entry, whatever the
    // length of the list.
    ListBoxSubmitTo->SetChecked(0, false);
    // The null tests let Reset run before the two filters have been created.
    if (ComboBoxInvoiceType)
        ComboBoxInvoiceType->setCurrentIndex(0);
    if (OnlyPrefVendorCheckbox)
        OnlyPrefVendorCheckbox->setChecked(false);
}

void TfmVendorActivityDlg::PrepareQuery()
{
    TfmBaseActivityDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    p.ParamByName(QStringLiteral("InvoiceType")).SetAsInteger(ComboBoxInvoiceType->currentIndex());
    p.ParamByName(QStringLiteral("OnlyPrefVendor")).SetAsBoolean(OnlyPrefVendorCheckbox->isChecked());
}

QStringList TfmVendorActivityDlg::Criteria() const
{
    QStringList out = TfmBaseActivityDlg::Criteria();
    // Index 3 makes this the fourth line, so the base has to supply at least three. The tab parts
    // caption from value.
    out.insert(3, QStringLiteral("Invoice Type\t") + ComboBoxInvoiceType->currentText());
    if (OnlyPrefVendorCheckbox->isChecked())
        out << QStringLiteral("Only Preferred Vendors\t") + Word("StrYes", "Yes");
    return out;
}

void TfmVendorActivityDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked and relies on this name finding the TrmVendorActivity class.
    auto &r = static_cast<TrmVendorActivity &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmVendorActivity")), IsPreview));
    // Handed over before RunReport starts the report.
    r.LocalVendorActivityDM = m_dm.get();
    RunReport(r, Word("StrVendorActivity", "Vendor Activity"), Word("StrVendorActivitySummary", "Vendor Activity Summary"), IsPreview);
}
