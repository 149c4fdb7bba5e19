/*
 * Runs the history query for one record and lists the result in a modal window. ShowRecordHistory
 * drives it: it builds the window, binds the record number and table name in the window's own data
 * module, runs the query, sorts the rows and then blocks in exec until the window closes. The list
 * reads from that module's dataset, so the two have to be parted before the module goes.
 */
#include "setup/ui/THistoryForm.h"

#include "controls/TCDSListView.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"
#include "setup/client/TDMLocalHistory.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

THistoryForm::THistoryForm(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("History"));
    auto *layout = new QVBoxLayout(this);
    HistoryListView = new TCDSListView(this);
    HistoryListView->setObjectName(QStringLiteral("HistoryListView"));
    TCDSListColumns &columns = HistoryListView->QueryColFields();
    columns.Add(QStringLiteral("User ID"), QStringLiteral("UserId"));
    columns.Add(QStringLiteral("Date/Time"), QStringLiteral("time_stamp"));
    columns.Add(QStringLiteral("Action"), QStringLiteral("logaction"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("description"));
    columns.Add(QStringLiteral("Field"), QStringLiteral("fieldname"));
    columns.Add(QStringLiteral("Old Value"), QStringLiteral("oldvalue"));
    columns.Add(QStringLiteral("New Value"), QStringLiteral("newvalue"));
    layout->addWidget(HistoryListView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setDefault(true);
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 400);

    m_dmHistory = TDMBaseLocalDatasnap::Create<TDMLocalHistory>(Connection);
    HistoryListView->SetDataset(m_dmHistory->MainQueryDataset());
}

THistoryForm::~THistoryForm()
{
    // m_dmHistory is destroyed before the base class deletes the child widgets, so without this
    // the list would still point at a freed dataset.
    HistoryListView->SetDataset(nullptr);
}

std::function<void(THistoryForm &)> &THistoryForm::BeforeShowHook()
{
    // One hook for the whole program, made on first use; the returned reference lets a caller
    // assign it, and it stays set until replaced.
    static std::function<void(THistoryForm &)> hook;
    return hook;
}

void ShowRecordHistory(qint64 RecNo, const QString &TableName, const QString &Title, TDMAppServerClient *Connection)
{
    // A record never saved (-1 or a provisional 0) has no history; asking
    // the log without a number would list every record of that kind.
    if (RecNo < 1)
        throw Exception(QStringLiteral("No History For %1").arg(Title));
    // Freed on every path, the error ones included.
    auto form = std::make_unique<THistoryForm>(nullptr, Connection);
    form->Title = Title;
    form->setWindowTitle(Title + QLatin1Char(' ') + QStringLiteral("History"));
    form->RecNo = RecNo;
    form->TableName = TableName.toUpper();
    TDMLocalHistory &dm = form->DMLocalHistory();
    // The parameters are bound between preparing and running, and the table name goes in as upper
    // case.
    dm.PrepareQuery();
    dm.ParamByName(QStringLiteral("RecNo")).SetValue(RecNo);
    dm.ParamByName(QStringLiteral("TableName")).SetValue(form->TableName);
    dm.RunQuery();
    if (dm.IsEmpty())
        throw Exception(QStringLiteral("No History For %1").arg(Title));
    form->HistoryListView->SortBy.fill(0);
    // Sort keys are column numbers counted from 1, and a minus sign means descending: -2 is
    // Date/Time, newest first. The zeros clear the other keys.
    form->HistoryListView->SortBy[0] = -2;
    form->HistoryListView->SortCDS();
    // Calling an empty std::function throws, hence the test.
    if (THistoryForm::BeforeShowHook())
        THistoryForm::BeforeShowHook()(*form);
    form->exec();
}
