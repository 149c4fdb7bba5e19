/*
 * Asks for a profile group and whether it goes to the selected or to all query results, and
 * separately carries out the change. The dialog only collects the answer: OK checks the group and
 * accepts, leaving the choices in the controls for the caller. RunAddGroupsToProfiles takes the
 * group and the profile numbers to a worker thread with its own client module, and returns when
 * the work is done or throws what stopped it.
 */
#include "profiles/ui/TfmProfileGlobalModifyDlg.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

TfmProfileGlobalModifyDlg::TfmProfileGlobalModifyDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmProfileGlobalModifyDlg"));
    setWindowTitle(QStringLiteral("Profile Global Modify"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Add Profile Group"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBoxProfileGroup = new QComboBox(this);
    ComboBoxProfileGroup->setObjectName(QStringLiteral("ComboBoxProfileGroup"));
    // A new group can be typed as well as picked; NoInsert keeps typed text out of the list.
    ComboBoxProfileGroup->setEditable(true);
    ComboBoxProfileGroup->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxProfileGroup->lineEdit()->setMaxLength(128);
    Label1->setBuddy(ComboBoxProfileGroup);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBoxProfileGroup, 0, 1);
    Label3 = new QLabel(QStringLiteral("For"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    RadioButtonSelected = new QRadioButton(QStringLiteral("Selected Query Results"), this);
    RadioButtonSelected->setObjectName(QStringLiteral("RadioButtonSelected"));
    RadioButtonSelected->setChecked(true);
    RadioButtonAll = new QRadioButton(QStringLiteral("All Query Results"), this);
    RadioButtonAll->setObjectName(QStringLiteral("RadioButtonAll"));
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(RadioButtonSelected, 1, 1);
    grid->addWidget(RadioButtonAll, 2, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    DialogKeys::SetCancelButton(Button2);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfmProfileGlobalModifyDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfmProfileGlobalModifyDlg::GroupText() const
{
    return ComboBoxProfileGroup->currentText();
}

// All is checked before Selected is disabled, or a disabled choice could stay checked. With a
// selection the current choice is left alone.
void TfmProfileGlobalModifyDlg::SetHasSelection(bool HasSelection)
{
    if (!HasSelection)
        RadioButtonAll->setChecked(true);
    RadioButtonSelected->setEnabled(HasSelection);
}

// Trimming serves the test only: three spaces are refused, while other text goes on as typed.
void TfmProfileGlobalModifyDlg::CheckGroup(const QString &Group)
{
    if (Misc::TrimBlanks(Group).isEmpty())
        throw Exception(QStringLiteral("Group Must Be Specified"));
}

void TfmProfileGlobalModifyDlg::Button1Click()
{
    // A refusal keeps the dialog open with the focus on the group.
    if (ControlErrors::Run(this, [this] {
            // CheckGroup knows no control, so its exception is caught here and ValidateError gets
            // the message together with the combo box.
            try {
                CheckGroup(GroupText());
            } catch (const Exception &E) {
                ValidateError(E.Message(), ComboBoxProfileGroup);
            }
        }))
        accept();
}

namespace
{
class TAddGroupsThread : public QThread
{
public:
    TAddGroupsThread(TDMAppServerClient *Connection, const QString &Group, const QList<qint64> &Numbers)
        : m_connection(Connection), m_group(Group), m_numbers(Numbers)
    {
    }
    // Written by the worker and read only after wait has reported its end, so it needs no lock.
    std::exception_ptr Failure;

protected:
    void run() override
    {
        // An exception leaving run would end the program, so it is kept for the starting thread to
        // throw.
        try {
            // Client modules are never shared between threads: this one is the worker's.
            auto profile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(m_connection);
            profile->AddGroupsToProfiles(m_group, m_numbers);
        } catch (...) {
            Failure = std::current_exception();
        }
    }

private:
    TDMAppServerClient *m_connection;
    QString m_group;
    QList<qint64> m_numbers;
};
} // namespace

// Holds its caller until the work is done, but waits in steps of up to 100 ms and handles pending
// events between them. User input is among these, so other code can run before this returns. The
// loop ends only when the thread has finished, as the local worker object requires before it is
// destroyed. A null Connection selects the process connection.
void TfmProfileGlobalModifyDlg::RunAddGroupsToProfiles(TDMAppServerClient *Connection, const QString &Group,
                                                       const QList<qint64> &ProfileNumbers)
{
    TAddGroupsThread worker(Connection ? Connection : TDMAppServerClient::ProcessConnection(), Group, ProfileNumbers);
    worker.start();
    while (!worker.wait(100))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (worker.Failure)
        std::rethrow_exception(worker.Failure);
}
