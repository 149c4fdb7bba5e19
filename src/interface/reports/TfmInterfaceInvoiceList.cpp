/*
 * Runs the invoice list report from a dialog that owns the local data module. FormCreate makes the
 * module, PrepareQuery fills its parameters, and ExecuteReport hands it to the report before
 * printing. The base class sees the same module through the plain pointer LocalReportDM.
 */
#include "interface/reports/TfmInterfaceInvoiceList.h"

#include "controls/TShellActions.h"
#include "framework/client/TDMAppServerClient.h"
#include "interface/client/TDMLocalInterface.h"
#include "interface/reports/TrmInterfaceInvoiceList.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_DIALOG(TfmInterfaceInvoiceList, 0)

TfmInterfaceInvoiceList::TfmInterfaceInvoiceList(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setObjectName(QStringLiteral("InterfaceInvoiceList"));
    setWindowTitle(QStringLiteral("Interface Invoice List"));
    Created();
}

TfmInterfaceInvoiceList::~TfmInterfaceInvoiceList()
{
    // The module goes when m_dm is destroyed, before the base destructor runs, so the base must
    // not keep the pointer.
    LocalReportDM = nullptr;
}

void TfmInterfaceInvoiceList::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
}

void TfmInterfaceInvoiceList::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    if (ARCNo > 0)
        p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(ARCNo);
    p.ParamByName(QStringLiteral("IncludeDetail")).SetAsBoolean(true);
}

void TfmInterfaceInvoiceList::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked: the class name looked up must stay that of TrmInterfaceInvoiceList.
    auto &report = static_cast<TrmInterfaceInvoiceList &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmInterfaceInvoiceList")), IsPreview));
    report.DMInterface = m_dm.get();
    report.ReportTitle = windowTitle();
    PrintReport(IsPreview);
}

VESKO_REGISTER_SHELL_ACTION(TfmInterfaceInvoiceList, QStringLiteral("TfmInterfaceInvoiceList"),
                            [](QWidget *Owner, const QVariantMap &) {
                                auto *dlg = new TfmInterfaceInvoiceList(Owner, false);
                                // Nobody keeps the pointer to this non-modal window, so closing it
                                // has to free it.
                                dlg->setAttribute(Qt::WA_DeleteOnClose);
                                dlg->show();
                            })
