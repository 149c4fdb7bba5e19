/*
 * Searches travelers by name and leads from a found traveler to the profiles linked to that
 * person. PrepareQuery refuses a search with fewer than two name parts before it touches the
 * parameters. A result row can be used in two ways: SelectRecord copies its values into the
 * Selected fields for a caller to read, while ViewRecord and the Associated Profiles button open a
 * profile search for that passenger. Both ways first call the base ViewRecord, and both take the
 * record number from GetSelectedRecNo.
 */
#include "profiles/ui/TfmTravelerQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TScrollBox.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalTravelerQuery.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QVBoxLayout>

TfmTravelerQueryDlg::TfmTravelerQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmTravelerQueryDlg"));
    setWindowTitle(QStringLiteral("Traveler Search"));
    DMTravelerQuery = TDMBaseLocalDatasnap::Create<TDMLocalTravelerQuery>(m_connection);
    SetDMLocalQuery(DMTravelerQuery.get());
    AllowNew = false;

    auto *grid = new QGridLayout(PanelCriteria);
    // Captions go into row 0 and the edits below them into row 1, one column for each name part.
    auto edit = [this, grid](const char *Caption, const char *Name, int Col) {
        auto *e = new QLineEdit(PanelCriteria);
        e->setObjectName(QString::fromLatin1(Name));
        e->setMaxLength(50);
        auto *l = new QLabel(QString::fromLatin1(Caption), PanelCriteria);
        l->setBuddy(e);
        grid->addWidget(l, 0, Col);
        grid->addWidget(e, 1, Col);
        return e;
    };
    EditFirstName = edit("First Name", "EditFirstName", 0);
    EditMiddleName = edit("Middle Name", "EditMiddleName", 1);
    EditLastName = edit("Last Name", "EditLastName", 2);

    TCDSListColumns &columns = QueryListView->QueryColFields();
    columns.Add(QStringLiteral("First Name"), QStringLiteral("FirstName"));
    columns.Add(QStringLiteral("Middle Name"), QStringLiteral("MiddleInit"));
    columns.Add(QStringLiteral("Last Name"), QStringLiteral("LastName"));
    columns.Add(QStringLiteral("Associated Profiles"), QStringLiteral("LinkedProfileCount"));

    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    BtnAssociatedProfiles = new QPushButton(QStringLiteral("Associated Profiles"), ScrollBox2->widget());
    BtnAssociatedProfiles->setObjectName(QStringLiteral("BtnAssociatedProfiles"));
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnAssociatedProfiles);
    connect(BtnAssociatedProfiles, &QPushButton::clicked, this, &TfmTravelerQueryDlg::BtnAssociatedProfilesClick);
}

TfmTravelerQueryDlg::~TfmTravelerQueryDlg()
{
    // Takes the query away from the base before the member that owns it is freed.
    SetDMLocalQuery(nullptr);
}

// Each pair of names must have at least one part filled in, which holds only when two or more of
// the three are filled. "John" and "Smith" without a middle name pass; "Smith" alone fails on the
// pair of first and middle name.
void TfmTravelerQueryDlg::CheckCriteria(const QString &FirstName, const QString &MiddleName, const QString &LastName)
{
    const bool first = !FirstName.isEmpty(), middle = !MiddleName.isEmpty(), last = !LastName.isEmpty();
    if (!((first || last) && (first || middle) && (middle || last)))
        throw Exception(QStringLiteral("You must fill in at least two choices from First, Middle, and/or Last Name."));
}

void TfmTravelerQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    // Throws before a parameter is changed, so a refused search leaves the earlier values in
    // place. After that all three are set, even when empty, so that no name from the last search
    // remains.
    CheckCriteria(EditFirstName->text(), EditMiddleName->text(), EditLastName->text());
    DMTravelerQuery->ParamByName(QStringLiteral("FirstName")).SetAsString(EditFirstName->text());
    DMTravelerQuery->ParamByName(QStringLiteral("MiddleName")).SetAsString(EditMiddleName->text());
    DMTravelerQuery->ParamByName(QStringLiteral("LastName")).SetAsString(EditLastName->text());
}

// Calls the base version of ViewRecord on purpose, since the override here would open the profile
// window. It needs an open result set, because the dataset is used without a null check.
void TfmTravelerQueryDlg::SelectRecord()
{
    // The selected row becomes the current record; its profiles are not opened.
    TfmBaseRecQueryDlg::ViewRecord();
    TClientDataSet *ds = MainQuery();
    auto text = [ds](const char *Name) {
        TField *f = ds->FindField(QString::fromLatin1(Name));
        return f ? f->AsString() : QString();
    };
    SelectedPassengerNo = GetSelectedRecNo();
    TField *associated = ds->FindField(QStringLiteral("AssociatedProfileNo"));
    // A missing field and a null value both give 0, so 0 means no associated profile.
    SelectedPassengerAssociatedProfileNo = associated && !associated->IsNull() ? associated->AsLargeInt() : 0;
    SelectedPassengerName = text("Name");
    SelectedPassengerFirstName = text("FirstName");
    SelectedPassengerMiddleName = text("MiddleInit");
    SelectedPassengerLastName = text("LastName");
}

void TfmTravelerQueryDlg::ViewRecord()
{
    TfmBaseRecQueryDlg::ViewRecord();
    ShowAssociatedProfiles(this);
}

// Opens a separate, non-modal profile search for the selected traveler and returns it. An empty
// Caption keeps the window's own title.
TfmProfileQueryDlg *TfmTravelerQueryDlg::ShowAssociatedProfiles(QWidget *Owner, const QString &Caption)
{
    TfmBaseRecQueryDlg::ViewRecord();
    const qint64 passengerNo = GetSelectedRecNo();
    // If the window is closed and freed before its owner, the connection below ends with it,
    // because dlg is its context object; the window is then not deleted a second time.
    auto *dlg = new TfmProfileQueryDlg(Owner, false, m_connection);
    // A window of its own, yet freed with its owner.
    if (Owner)
        connect(Owner, &QObject::destroyed, dlg, [dlg] { delete dlg; });
    AssociatedProfiles = dlg;
    if (!Caption.isEmpty())
        dlg->setWindowTitle(Caption);
    dlg->setSizeGripEnabled(true);
    // Centers by the window's size: on a free area of 1920 by 1040 the center is (959, 519), so a
    // window of 800 by 600 goes to (559, 219).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dlg->move(screen->availableGeometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    // The order counts: Reset comes first so that it cannot undo the passenger number, and the
    // search starts only when that number is set.
    dlg->Reset(true);
    dlg->PassengerNo = passengerNo;
    dlg->show();
    ControlErrors::Run(dlg, [dlg] { dlg->DoQueryClick(false); });
    return dlg;
}

void TfmTravelerQueryDlg::BtnAssociatedProfilesClick()
{
    ControlErrors::Run(this, [this] {
        // With no row or several rows selected there is no single traveler to show, so nothing
        // happens. The null owner keeps the new window open when this search is closed.
        if (QueryListView->SelCount() == 1)
            ShowAssociatedProfiles(nullptr, QStringLiteral("Associated Profiles"));
    });
}
