/*
 * Voids open bookings in bulk through the count-then-process steps of TfmBasePurge. FormCreate
 * adds branch, travel-type and depart-date limits to the base's grid and creates a module of its
 * own instead of filling DMLocalPurge. Validate copies the controls into members, and
 * RequestPurgeCount and RequestPurge read only those copies. ProcessingModule hands the same
 * module to the base.
 */
#include "ledger/ui/TfmVoidQuorvelDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionPermissions.h"
#include "ledger/client/TDMLocalVoidQuorvel.h"
#include "platform/Exception.h"

#include <QGridLayout>
#include <QLabel>

TfmVoidQuorvelDlg::TfmVoidQuorvelDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Void Open Quorvel Bookings"))
{
    setObjectName(QStringLiteral("fmVoidQuorvelDlg"));
    // Called before Created(), so the added controls and the module exist by then; a missing
    // permission throws out of here and the window is never built.
    FormCreate();
    Created();
}

// Defined here because the unique_ptr member needs the complete TDMLocalVoidQuorvel, which the
// header only forward-declares.
TfmVoidQuorvelDlg::~TfmVoidQuorvelDlg() = default;

void TfmVoidQuorvelDlg::FormCreate()
{
    // The login's own rights: the window must not open for a user who may not delete invoices.
    if (TSessionPermissions::Read(m_connection).InvoicePermissions != 2)
        throw Exception(QStringLiteral("You Do Not Have Permission To Void Bookings"));
    // The cast is not checked at run time: the base constructor must have installed a QGridLayout.
    // The new controls take rows 1 to 3.
    auto *grid = static_cast<QGridLayout *>(layout());
    Label2 = new QLabel(QStringLiteral("Branch"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditBranch = new TQLXComboBranch(this);
    EditBranch->setObjectName(QStringLiteral("EditBranch"));
    EditBranch->SetAllowBlank(true);
    EditBranch->LoadItems();
    Label3 = new QLabel(QStringLiteral("Travel Types"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    TravelTypeComboCheckList = new TVKComboCheckList(this);
    TravelTypeComboCheckList->setObjectName(QStringLiteral("TravelTypeComboCheckList"));
    TravelTypeComboCheckList->SetShowNone(true);
    Label4 = new QLabel(QStringLiteral("Latest Depart Date"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DateEdit2 = new TDateEdit(this);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->SetAllowBlank(true);
    DateEdit2->SetDefaultDate(QStringLiteral("=,-6"));
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditBranch, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(TravelTypeComboCheckList, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(DateEdit2, 3, 1);

    DMLocalVoidQuorvel = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(m_connection);
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    QStringList numbers;
    // Built in the order of SortedTravelTypeNoList, which must match SortedTravelTypeList: the
    // names are shown and the numbers are looked up for them.
    for (int no : d.SortedTravelTypeNoList)
        numbers << QString::number(no);
    TravelTypeComboCheckList->SetItems(d.SortedTravelTypeList);
    TravelTypeComboCheckList->SetLookup(numbers);
    // Comes after SetItems so that there are items to check. With all of them checked, Validate
    // starts out with no travel-type limit.
    TravelTypeComboCheckList->SetAllChecked(true);
    fPurgeConfirmation = QStringLiteral("%1 Bookings Will Be Voided. Ensure That You Have A Current Backup Completed "
                                        "In Case You Inadvertently Void Unintended Bookings.");
    fNoPurgeRecordsFound = QStringLiteral("No Bookings Found");
}

bool TfmVoidQuorvelDlg::Validate()
{
    // An empty issue date is no limit, so the date check of the purges is left out.
    const int checked = TravelTypeComboCheckList->CheckedCount();
    // Cleared first so a list from an earlier attempt cannot linger. With five types, checking 3
    // and 7 gives "3,7", while checking none or all five leaves the string empty, meaning no
    // limit.
    fTravelTypeCheckList.clear();
    if (checked > 0 && checked < TravelTypeComboCheckList->Count())
        fTravelTypeCheckList = TravelTypeComboCheckList->InValues({}, 0, false).Values.join(QLatin1Char(','));
    m_branchNo = static_cast<qint32>(EditBranch->GetNumber());
    // Read on the main thread; the worker threads only use the copies.
    m_issueDate = AtMidnight(DateEdit1->Value());
    m_departDate = AtMidnight(DateEdit2->Value());
    return true;
}

// Turns an invalid date, as from a blank edit, into a null QDateTime, so that "no limit" survives
// the conversion.
QDateTime TfmVoidQuorvelDlg::AtMidnight(const QDate &D)
{
    return D.isValid() ? QDateTime(D, QTime(0, 0)) : QDateTime();
}

// Passes the same four values as RequestPurge. Keep the two calls alike, or the user confirms a
// count for a different selection than the one voided.
int TfmVoidQuorvelDlg::RequestPurgeCount()
{
    return DMLocalVoidQuorvel->GetVoidCount(m_issueDate, m_departDate, m_branchNo, fTravelTypeCheckList);
}

TDMBaseLocalDatasnap *TfmVoidQuorvelDlg::ProcessingModule()
{
    // Cancel reaches the void's own connection, not the process's.
    return DMLocalVoidQuorvel.get();
}

void TfmVoidQuorvelDlg::RequestPurge()
{
    DMLocalVoidQuorvel->Void(m_issueDate, m_departDate, m_branchNo, fTravelTypeCheckList);
}

VESKO_REGISTER_SHELL_ACTION(TfmVoidQuorvelDlg, QStringLiteral("TfmVoidQuorvelDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmVoidQuorvelDlg> dlg;
    try {
        dlg = std::make_unique<TfmVoidQuorvelDlg>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
