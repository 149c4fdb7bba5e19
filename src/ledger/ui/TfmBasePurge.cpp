/*
 * Carries a purge from one entered date to its final message. The button handler validates the
 * date, then a worker thread fetches the count, the user confirms it, and a second worker thread
 * does the deletion. Failures and a refused confirmation travel as exceptions up to that handler,
 * which shows their text. DMLocalPurge is not created here and must be set before the button is
 * used, because the default count, purge and processing module all go through it.
 */
#include "ledger/ui/TfmBasePurge.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TfmReportProcessingDlg.h"
#include "foundation/text/Misc.h"
#include "ledger/client/TDMBaseLocalPurge.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

TfmBasePurge::TPermissions &TfmBasePurge::Permissions()
{
    // One object serves the whole process and is handed out by reference, so levels written at
    // login are what later callers read. Until then each level is 3, no access.
    static TPermissions permissions;
    return permissions;
}

TfmBasePurge::TfmBasePurge(QWidget *Owner, TDMAppServerClient *Connection, const QString &Caption)
    : TfmBaseDlg(Owner), m_connection(Connection)
{
    setWindowTitle(Caption);
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("%1 Dated Prior To "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateEdit1 = new TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    // The control accepts a blank date; it is Validate that refuses one when the purge is started.
    DateEdit1->SetAllowBlank(true);
    DateEdit1->SetDefaultDate(QStringLiteral("=,-6"));
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateEdit1, 0, 1);
    // The buttons sit in row 9 so that rows 1 to 8 stay free for controls added later, such as the
    // fixed check box in row 1.
    grid->addWidget(Button1, 9, 0);
    grid->addWidget(Button2, 9, 1);
    connect(Button1, &QPushButton::clicked, this, &TfmBasePurge::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Only Ok counts as consent; closing the box gives false like Cancel.
    Confirm = [this](const QString &Text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    Inform = [this](const QString &Text) { ControlErrors::ShowMessage(this, Text); };
}

TfmBasePurge::~TfmBasePurge() = default;

QCheckBox *TfmBasePurge::AddFixedCheckBox(const QString &Caption)
{
    auto *box = new QCheckBox(Caption, this);
    box->setObjectName(QStringLiteral("CheckBox1"));
    box->setChecked(true);
    box->setEnabled(false);
    // The cast relies on the grid layout installed by the constructor. The box spans both columns
    // of row 1, so a second call would put another box in the same place.
    static_cast<QGridLayout *>(layout())->addWidget(box, 1, 0, 1, 2);
    return box;
}

void TfmBasePurge::showEvent(QShowEvent *Event)
{
    TfmBaseDlg::showEvent(Event);
    FormShow();
}

void TfmBasePurge::FormShow()
{
    // The title is read at each show, so one set after construction still reaches the label.
    Label1->setText(Misc::FormatTabArgs(QStringLiteral("%1 Dated Prior To "), windowTitle()));
}

bool TfmBasePurge::Validate()
{
    if (!DateEdit1->Value().isValid())
        ValidateError(QStringLiteral("Purge Date Cannot be Blank"), DateEdit1);
    return true;
}

void TfmBasePurge::Button1Click()
{
    // The window stays open whatever happens; only Cancel closes it.
    try {
        // Validation stays inside the try block so that an exception it raises is shown like one
        // from the purge.
        if (!Validate())
            return;
        Purge();
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
    }
}

QDateTime TfmBasePurge::AsOfDate()
{
    // The cutoff is the start of the chosen day: 15 March becomes 15 March 00:00.
    return QDateTime(DateEdit1->Value(), QTime(0, 0));
}

int TfmBasePurge::RequestPurgeCount()
{
    return DMLocalPurge->GetPurgeCount(AsOfDate());
}

void TfmBasePurge::RequestPurge()
{
    DMLocalPurge->Purge(AsOfDate());
}

void TfmBasePurge::RunThread(const QString &Caption, const std::function<void()> &Work)
{
    QString failure;
    // An exception must not leave the thread function, or the program would terminate, so its text
    // is kept and thrown again on the calling thread. Work and failure are captured by reference
    // and have to outlive the thread's run.
    QThread *thread = QThread::create([&] {
        try {
            Work();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    TfmReportProcessingDlg::RunRemoteQueryThread(thread, Caption, QStringLiteral("Purge Cancelled"), this,
                                                 ProcessingModule(), false);
    if (!failure.isEmpty())
        throw Exception(failure);
}

TDMBaseLocalDatasnap *TfmBasePurge::ProcessingModule()
{
    return DMLocalPurge.get();
}

int TfmBasePurge::GetPurgeCount()
{
    int count = 0;
    DateEdit1->Value(); // a typed date is checked on the main thread
    RunThread(QStringLiteral("Getting Purge Count..."), [&] { count = RequestPurgeCount(); });
    return count;
}

void TfmBasePurge::PromptPurge(const QString &Msg)
{
    // Refusal is thrown rather than returned, which stops Purge before anything is deleted.
    if (!Confirm(Msg))
        throw Exception(QStringLiteral("Purge Cancelled"));
}

void TfmBasePurge::Purge()
{
    // A count of zero or less ends here, before the user is asked anything.
    const int n = GetPurgeCount();
    if (n <= 0)
        throw Exception(fNoPurgeRecordsFound.isEmpty()
                            ? QStringLiteral("No Purgeable Records Found On Or Before Specified Date")
                            : fNoPurgeRecordsFound);
    const QString confirmation =
        fPurgeConfirmation.isEmpty()
            ? QStringLiteral("%1 Records Will Be Purged. Ensure That You Have A Current Backup Completed In Case You "
                             "Inadvertently Purge Unintended Records.")
            : fPurgeConfirmation;
    // The count replaces each %1 in a copy of the text: with n = 42 the default begins "42 Records
    // Will Be Purged". A custom text without %1 is shown unchanged.
    PromptPurge(QString(confirmation).replace(QStringLiteral("%1"), QString::number(n)));
    RunThread(QStringLiteral("Purging Records..."), [&] { RequestPurge(); });
    Inform(QStringLiteral("Purge Complete"));
}
