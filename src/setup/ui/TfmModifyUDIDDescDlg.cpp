/*
 * Edits one list row at a time on top of the base dialog's list and buttons. The constructor
 * builds the controls, the list columns and the provider whose dataset the base class works on.
 * UpdateFieldsFromGrid copies the current row into the controls, UpdateGridFromFields copies them
 * back, and ApplyChanges hands the gathered edits to the provider in one call. The shell action at
 * the end opens the dialog by name.
 */
#include "setup/ui/TfmModifyUDIDDescDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/PrintCDSListView.h"
#include "setup/client/TDMLocalUDID.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

QString TfmModifyUDIDDescDlg::ActiveText(const QString &IsActive)
{
    // Only an exact "N" reads as No; an empty flag shows as Yes. UpdateFieldsFromGrid applies the
    // same test to the check box, so list and box agree.
    return IsActive == QLatin1String("N") ? GlobalConsts::StrNo : GlobalConsts::StrYes;
}

TfmModifyUDIDDescDlg::TfmModifyUDIDDescDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmModifyUDIDDescDlg"));
    setWindowTitle(QStringLiteral("Modify UDID Descriptions"));
    AddButton->hide();
    DeleteButton->hide();
    PrintButton->show();
    auto *grid = new QGridLayout(Panel1);
    EditUDIDNo = new QLineEdit(Panel1);
    EditUDIDNo->setObjectName(QStringLiteral("EditUDIDNo"));
    EditUDIDNo->setReadOnly(true);
    EditDescription = new QLineEdit(Panel1);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditDescription->setMaxLength(80);
    CheckBoxInactive = new QCheckBox(QStringLiteral("Inactive"), Panel1);
    CheckBoxInactive->setObjectName(QStringLiteral("CheckBoxInactive"));
    grid->addWidget(new QLabel(QStringLiteral("UDID No"), Panel1), 0, 0);
    grid->addWidget(EditUDIDNo, 0, 1);
    grid->addWidget(CheckBoxInactive, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Description"), Panel1), 1, 0);
    grid->addWidget(EditDescription, 1, 1, 1, 2);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("UDID No"), QStringLiteral("UDIDNo"));
    // A text column, so a printout wraps long descriptions.
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"), quint8(ftString));
    columns.Add(QStringLiteral("Active"), QStringLiteral("IsActive"));
    // The list's earlier handler is copied into the lambda before it is replaced, so the other
    // columns still get their text from it. Where there was none, FieldVal stays as it was passed
    // in.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("IsActive"))
            FieldVal = ActiveText(Sender.Dataset()->FieldByName(name)->AsString());
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    m_provider = TDMBaseLocalDatasnap::Create<TDMLocalUDID>(Connection);
    SetDMLocalDSProvider(m_provider.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("UDIDNo"));

    // textEdited and clicked fire on user input only, so the setText and setChecked calls in
    // UpdateFieldsFromGrid do not count as edits.
    connect(EditDescription, &QLineEdit::textEdited, this, &TfmModifyUDIDDescDlg::FieldChange);
    connect(CheckBoxInactive, &QCheckBox::clicked, this, &TfmModifyUDIDDescDlg::FieldChange);
    connect(PrintButton, &QPushButton::clicked, this, &TfmModifyUDIDDescDlg::PrintButtonClick);
}

// Defined here because the header only forward-declares TDMLocalUDID, and unique_ptr needs the
// full type to delete it.
TfmModifyUDIDDescDlg::~TfmModifyUDIDDescDlg() = default;

void TfmModifyUDIDDescDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    EditUDIDNo->setText(ds.FieldByName(QStringLiteral("UDIDNo"))->AsString());
    EditDescription->setText(ds.FieldByName(QStringLiteral("Description"))->AsString());
    CheckBoxInactive->setChecked(ds.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("N"));
    // The controls now match the row, so the buttons go back to their unedited state; FieldChange
    // passes true for the second flag once the user edits.
    EnableButtons(false, false, false);
}

void TfmModifyUDIDDescDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(EditDescription->text());
    // The flag is written as an explicit "Y" or "N", so a row whose flag was empty holds "Y" after
    // an edit with the box unchecked. The number is not written back, as its field is read only.
    ds.FieldByName(QStringLiteral("IsActive"))
        ->SetAsString(CheckBoxInactive->isChecked() ? QStringLiteral("N") : QStringLiteral("Y"));
}

void TfmModifyUDIDDescDlg::FieldChange()
{
    EnableButtons(false, true, false);
}

bool TfmModifyUDIDDescDlg::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Ends a row edit still in progress, so that its values are part of what is sent.
    AddUpdateQuery().CheckBrowseMode();
    try {
        m_provider->ApplyUpdates(QStringLiteral("UDIDs"));
    } catch (Exception &e) {
        // The prefix goes into the caught object itself and the bare throw passes that same object
        // on, so callers keep its type and original text.
        e.SetMessage(QStringLiteral("Error Saving UDIDs: ") + e.Message());
        throw;
    }
    return true;
}

void TfmModifyUDIDDescDlg::PrintButtonClick()
{
    ControlErrors::Run(this, [this] {
        PrintCDSListView(AddModifyListView, windowTitle(), QString(), QDateTime(), QDateTime(), false, this, nullptr,
                         nullptr, TReportOutputFormat::ofPDF, QString(), 0, TPrinterOrientation::poLandscape, true);
    });
}

VESKO_REGISTER_SHELL_ACTION(TfmModifyUDIDDescDlg, QStringLiteral("TfmModifyUDIDDescDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // No connection is passed, so the process-wide one is used. The
                                // result of exec is not needed, since saving happens in
                                // ApplyChanges.
                                TfmModifyUDIDDescDlg dlg(Owner);
                                dlg.exec();
                            })
