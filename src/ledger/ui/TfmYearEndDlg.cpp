/*
 * Prepares the year-end journal entry for a chosen date. FormCreate creates the query module and
 * proposes a date; BtnOkClick runs the query, adds retained-earnings data where needed and lets a
 * TfmJEDlg generate and show the entry. FormCreate must have run before Ok is clicked, since the
 * click uses m_dm. The window stays open after Ok, whether the entry was shown or an error
 * reported.
 */
#include "ledger/ui/TfmYearEndDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalYearEnd.h"
#include "ledger/client/TDMLocalYearEndRetainedEarnings.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfmYearEndDlg::TfmYearEndDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TfmBaseKDVDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmYearEndDlg"));
    setWindowTitle(QStringLiteral("Year End"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Year Ending Date"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateEdit1 = new TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateEdit1, 0, 1);
    grid->addWidget(BtnOk, 1, 0);
    grid->addWidget(BtnCancel, 1, 1);
    connect(BtnOk, &QPushButton::clicked, this, &TfmYearEndDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmYearEndDlg::BtnCancelClick);
    ShowJEDlg = [](TfmJEDlg &D) { return D.exec(); };
    Created();
}

// Defined where TDMLocalYearEnd is complete, as the unique_ptr member requires.
TfmYearEndDlg::~TfmYearEndDlg() = default;

void TfmYearEndDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalYearEnd>(m_connection);
    const QDateTime proposed = m_dm->CalculateYearEndDefault();
    // A valid date from the module is taken as it is; the edit's own default rule serves only when
    // there is none.
    if (proposed.isValid()) {
        DateEdit1->SetValue(proposed.date());
    } else {
        DateEdit1->SetDefaultDate(QStringLiteral("=31,12,0"));
    }
}

void TfmYearEndDlg::BtnOkClick()
{
    try {
        const QDate date = DateEdit1->Value();
        m_dm->PrepareQuery();
        // The parameter is set between PrepareQuery and RunQuery: it must exist before it is set,
        // and be set before the run. The date goes in as midnight.
        m_dm->ParamByName(QStringLiteral("CreationDate")).SetValue(QDateTime(date, QTime(0, 0)));
        m_dm->RunQuery();
        // The counter side per G/L branch only with multiple balance sheets.
        std::unique_ptr<TDMLocalYearEndRetainedEarnings> re;
        TClientDataSet none;
        TClientDataSet *retained = &none;
        // Declared after re and none, so it is destroyed first, while the datasets it was filled
        // from still exist.
        TfmJEDlg je(this, m_connection, true);
        if (je.AllowBranch == 3) {
            re = TDMBaseLocalDatasnap::Create<TDMLocalYearEndRetainedEarnings>(m_connection);
            re->PrepareQuery();
            re->ParamByName(QStringLiteral("CreationDate")).SetValue(QDateTime(date, QTime(0, 0)));
            re->RunQuery();
            retained = re->MainQueryDataset();
        }
        je.GenerateYearEnd(date, *m_dm->MainQueryDataset(), *retained);
        // An entry without lines is reported through the handler below instead of opening an empty
        // journal-entry dialog.
        if (je.Lines().RecordCount() == 0)
            throw Exception(QStringLiteral("No Year-End Information Available."));
        ShowJEDlg(je);
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
    }
}

void TfmYearEndDlg::BtnCancelClick()
{
    // close() also deletes the window when WA_DeleteOnClose is set, as the shell action does.
    close();
}

// Not modal: it frees itself when closed.
VESKO_REGISTER_SHELL_ACTION(TfmYearEndDlg, QStringLiteral("TfmYearEndDlg"), [](QWidget *Owner, const QVariantMap &) {
    auto *dlg = new TfmYearEndDlg(Owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
})
