/*
 * Builds and runs the report of login failures: a date range and a login name go in, and a
 * sortable list of log entries comes out. The constructor lays out the controls, and FormCreate
 * then fills the name list, creates the history provider and runs the first query. QueryHistory
 * turns the criteria into parameters of that provider, whose dataset feeds the list view. The
 * provider exists only from FormCreate on, so nothing may query before it.
 */
#include "app/TBaseLoginExceptionHistoryForm.h"

#include "controls/ControlErrors.h"
#include "controls/ENoRecords.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "platform/dataset/Params.h"
#include "setup/client/TDMLocalHistory.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {
// Both the entry put into the list and the test for it use this one text, so the two cannot drift
// apart.
const QString AnyItem = QStringLiteral("[Any]");
}

TBaseLoginExceptionHistoryForm::TBaseLoginExceptionHistoryForm(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseDlg(Owner, false), m_connection(Connection)
{
    setObjectName(QStringLiteral("BaseLoginExceptionHistoryForm"));
    setWindowTitle(QStringLiteral("Login Attempts Audit Report"));
    auto *layout = new QVBoxLayout(this);
    auto *criteria = new QGridLayout;
    FromDate = new TDateEdit(this);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    // A blank date is allowed because QueryHistory then leaves that end of the range open.
    FromDate->SetAllowBlank(true);
    ToDate = new TDateEdit(this);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    ToDate->SetAllowBlank(true);
    ComboBoxUIDs = new QComboBox(this);
    ComboBoxUIDs->setObjectName(QStringLiteral("ComboBoxUIDs"));
    ComboBoxUIDs->setEditable(true);
    // A typed name may be searched without joining the list, so the entry for all names keeps
    // index 0.
    ComboBoxUIDs->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxUIDs->lineEdit()->setMaxLength(20);
    criteria->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    criteria->addWidget(FromDate, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("To"), this), 0, 2);
    criteria->addWidget(ToDate, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Login Name"), this), 1, 0);
    criteria->addWidget(ComboBoxUIDs, 1, 1, 1, 3);
    btnQuery = new QPushButton(QStringLiteral("Query"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    criteria->addWidget(btnQuery, 0, 4);
    layout->addLayout(criteria);

    CDSListView1 = new TCDSListView(this);
    CDSListView1->setObjectName(QStringLiteral("CDSListView1"));
    CDSListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    CDSListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TCDSListColumns &columns = CDSListView1->QueryColFields();
    columns.Add(QStringLiteral("Date/Time"), QStringLiteral("time_stamp"));
    columns.Add(QStringLiteral("Login Name"), QStringLiteral("UserId"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("description"));
    layout->addWidget(CDSListView1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(800, 500);

    connect(btnQuery, &QPushButton::clicked, this, &TBaseLoginExceptionHistoryForm::btnQueryClick);
    connect(btnPrint, &QPushButton::clicked, this, &TBaseLoginExceptionHistoryForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TBaseLoginExceptionHistoryForm::btnCloseClick);
}

// The list view is a child widget, deleted by the QWidget destructor after m_dmHistory has gone,
// so it must let go of the provider's dataset here.
TBaseLoginExceptionHistoryForm::~TBaseLoginExceptionHistoryForm()
{
    CDSListView1->SetDataset(nullptr);
}

void TBaseLoginExceptionHistoryForm::FormCreate()
{
    TfmBaseDlg::FormCreate();
    QStringList names;
    {
        auto users = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(m_connection);
        // Splitting on runs of line ends and skipping empty parts turns "ANN\r\nbob\r\n" into two
        // names, with no blank entry at the end.
        names = users->GetUserList(true).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    }
    names.sort(Qt::CaseInsensitive);
    // "[Any]" stays first, ahead of the sorted names.
    ComboBoxUIDs->addItem(AnyItem);
    ComboBoxUIDs->addItems(names);
    ComboBoxUIDs->setCurrentIndex(0);
    m_dmHistory = TDMBaseLocalDatasnap::Create<TDMLocalHistory>(m_connection);
    CDSListView1->SetDataset(m_dmHistory->MainQueryDataset());
    FromDate->SetDefaultDate(QStringLiteral("=-7"));
    ToDate->SetDefaultDate(QStringLiteral("="));
    // Unlike the Query button, this first run is not wrapped in ControlErrors::Run, so an
    // exception from it goes to the caller of FormCreate.
    QueryHistory();
}

// Index and text are both tested, since typing into an editable combo box can leave the index at
// 0: "bob" typed over the first entry is a name to search for.
static bool IsAnySelected(const QComboBox *Combo)
{
    return Combo->currentIndex() == 0 && Combo->currentText() == AnyItem;
}

QString TBaseLoginExceptionHistoryForm::GetQueryUserText() const
{
    if (IsAnySelected(ComboBoxUIDs))
        return QStringLiteral("All Login Names");
    return ComboBoxUIDs->currentText().toUpper();
}

void TBaseLoginExceptionHistoryForm::QueryHistory()
{
    // Keeps the name this query ran with, so that CurrentQueryUID still fits the listed rows after
    // the user edits the combo box.
    fCurrentQueryUID = GetQueryUserText();
    const QDate from = FromDate->Value();
    const QDate to = ToDate->Value();
    TDMLocalHistory &dm = *m_dmHistory;
    dm.PrepareQuery();
    dm.ParamByName(QStringLiteral("LogAction")).SetValue(QStringLiteral("LoginException"));
    dm.ParamByName(QStringLiteral("TableName")).SetValue(QStringLiteral("System"));
    // From 3 May to 5 May is passed as 3 May 00:00 and 6 May 00:00. An invalid, that is blank,
    // date sets no parameter.
    if (from.isValid())
        dm.ParamByName(QStringLiteral("timeStampFrom")).SetValue(from.startOfDay());
    // The whole last day counts.
    if (to.isValid())
        dm.ParamByName(QStringLiteral("timeStampTo")).SetValue(to.addDays(1).startOfDay());
    if (!IsAnySelected(ComboBoxUIDs))
        dm.ParamByName(QStringLiteral("userID")).SetValue(ComboBoxUIDs->currentText().toUpper());
    dm.RunQuery();
    // Nothing recorded for the search is an answer, not a failure.
    if (dm.IsEmpty())
        ControlErrors::Show(this, ENoRecords(QStringLiteral("No results found for the search entered.")));
    // Drops the sort keys of an earlier result, so each query ends with the same single key.
    CDSListView1->SortBy.fill(0);
    CDSListView1->SortBy[0] = -2;
    CDSListView1->SortCDS();
}

void TBaseLoginExceptionHistoryForm::btnQueryClick()
{
    ControlErrors::Run(this, [this] { QueryHistory(); });
}

void TBaseLoginExceptionHistoryForm::btnPrintClick()
{
    // PrintHistory is an empty virtual in this class, so the button does nothing unless a derived
    // form overrides it.
    ControlErrors::Run(this, [this] { PrintHistory(); });
}

void TBaseLoginExceptionHistoryForm::btnCloseClick()
{
    close();
}
