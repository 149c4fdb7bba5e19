/*
 * Runs the form for one operating payable: it loads or creates a record, checks the input, posts
 * it, and then offers or shows the linked journal entry. NewPayable and ShowPayable check the
 * user's rights, build the dialog and call LoadRecord, which fills the edits from the dataset held
 * by m_dmPayable. SaveRecord validates through PayableDlgRules, writes the edits back to that
 * dataset, applies it and passes on to ProposePayableJE, which reloads the saved row. CopyJENo,
 * set while loading, tells that last step whether entry lines must be proposed.
 */
#include "payments/ui/TfmPayableDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/client/PayableDlgRules.h"
#include "payments/client/TDMLocalPayable.h"
#include "payments/client/TPaymentUserRights.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/ui/THistoryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Key under which the window size and the continue box are stored; FormShow and SaveRecord must
// use the same one.
const QString kSettingsName = QStringLiteral("Payable");
// These captions also serve as keys: RecurringSelected compares with one and LoadPayable searches
// for another, so a changed wording has to be changed here and nowhere else.
const QString kToBePaid = QStringLiteral("To Be Paid");
const QString kPaid = QStringLiteral("Paid");
const QString kRecurring = QStringLiteral("Recurring");
// Payment groups are default groups of these types.
constexpr int kPaymentGroupTypes[] = {6, 7};
// The profile picker's kind index of other profiles.
constexpr int kOtherProfiles = 4;
// Miscellaneous G/L setup rows.
constexpr int kOperatingPayable = 5, kTaxPayable = 8, kTaxReceivable = 10;

TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
// A null field becomes an invalid QDate instead of some default day, so a missing date stays
// recognizable as missing.
QDate DateOf(TField *Field)
{
    return Field->IsNull() ? QDate() : Field->AsDateTime().date();
}
// The way back from DateOf: a valid day becomes midnight of that day, so 15 March is stored as 15
// March 00:00 and read back as 15 March. An invalid date gives a null QDateTime.
QDateTime DayOf(const QDate &Date)
{
    return Date.isValid() ? QDateTime(Date, QTime(0, 0)) : QDateTime();
}
} // namespace

// Builds the edits, then the data modules, then the replaceable callbacks, and connects the change
// signals last, so that filling the group list does not count as a change by the user. Without a
// Connection the dialog uses the one of the process.
TfmPayableDlg::TfmPayableDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal),
      m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmPayableDlg"));
    setWindowTitle(QStringLiteral("Operating Payable"));
    resize(540, 420);
    CheckBoxContinue->setText(QStringLiteral("&Continue entering Payables"));
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto *grid = new QGridLayout;
    // Relies on the base dialog having a QVBoxLayout; with another layout type this cast would be
    // undefined behaviour. Index 0 puts the fields above what the base has placed, and stretch 1
    // gives them the spare height.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, grid, 1);
    int row = 0;
    // row is shared by reference, so the fields appear in the order in which they are placed.
    auto place = [&](QWidget *Label, QWidget *Edit) {
        grid->addWidget(Label, row, 0);
        grid->addWidget(Edit, row, 1);
        ++row;
    };
    auto label = [&](const QString &Text, const char *Name, QWidget *Buddy) {
        auto *l = named(new QLabel(Text, this), Name);
        l->setBuddy(Buddy);
        return l;
    };
    EditAmount = named(new TDecimalEdit(this), "EditAmount");
    EditAmount->SetDecimals(2);
    place(label(QStringLiteral("&Amount"), "LabelAmount", EditAmount), EditAmount);
    ComboBoxStatus = named(new QComboBox(this), "ComboBoxStatus");
    place(label(QStringLiteral("Status "), "LabelStatus", ComboBoxStatus), ComboBoxStatus);
    EditCreationDate = named(new TDateEdit(this), "EditCreationDate");
    EditCreationDate->SetResolveDateExpr(false);
    EditCreationDate->SetAllowBlank(true);
    EditCreationDate->SetDefaultDate(QStringLiteral("="));
    place(label(QStringLiteral("Date Entered"), "LabelCreationDate", EditCreationDate), EditCreationDate);
    EditPayableDate = named(new TDateEdit(this), "EditPayableDate");
    EditPayableDate->SetResolveDateExpr(false);
    EditPayableDate->SetAllowBlank(true);
    place(label(QStringLiteral("Date Payable"), "LabelPayableDate", EditPayableDate), EditPayableDate);
    EditPayableCode = named(new QLineEdit(this), "EditPayableCode");
    EditPayableCode->setMaxLength(10);
    place(label(QStringLiteral("Payable &Code "), "LabelPayableCode", EditPayableCode), EditPayableCode);
    ComboBoxPayableGroup = named(new QComboBox(this), "ComboBoxPayableGroup");
    ComboBoxPayableGroup->setEditable(true);
    ComboBoxPayableGroup->lineEdit()->setMaxLength(128);
    place(label(QStringLiteral("Payment Group"), "LabelPayableGroup", ComboBoxPayableGroup), ComboBoxPayableGroup);
    NameButton = named(new QPushButton(QStringLiteral("Name"), this), "NameButton");
    EditProfileName = named(new TVKProfileEdit(this), "EditProfileName");
    EditProfileName->ProfileTypes = prOther;
    EditProfileName->AllowNew = true;
    EditProfileName->AllowBlank = true;
    EditProfileName->MatchSingle = true;
    EditProfileName->ShowPreview = true;
    EditProfileName->AllowIncomplete = false;
    place(NameButton, EditProfileName);
    MemoRemarks = named(new QPlainTextEdit(this), "MemoRemarks");
    place(label(QStringLiteral("&Remark"), "LabelRemarks", MemoRemarks), MemoRemarks);
    EditInvoiceReference = named(new QLineEdit(this), "EditInvoiceReference");
    EditInvoiceReference->setMaxLength(30);
    place(label(QStringLiteral("Invoice Reference"), "LabelInvoiceReference", EditInvoiceReference),
          EditInvoiceReference);

    // Code, group and reference are kept upper case as typed.
    for (QLineEdit *e : {EditPayableCode, ComboBoxPayableGroup->lineEdit(), EditInvoiceReference})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &Text) {
            // setText moves the cursor to the end, so typing in the middle of a code would jump
            // after each letter without restoring the position. setText does not emit textEdited,
            // so the handler does not call itself.
            const int pos = e->cursorPosition();
            e->setText(Text.toUpper());
            e->setCursorPosition(pos);
        });
    // Remarks hold at most 512 characters.
    connect(MemoRemarks, &QPlainTextEdit::textChanged, this, [this] {
        // Cutting the text emits textChanged again, but the second pass finds 512 characters and
        // stops. Pasting 600 characters thus leaves the first 512.
        const QString t = MemoRemarks->toPlainText();
        if (t.size() > 512)
            MemoRemarks->setPlainText(t.left(512));
    });

    m_dmPayable = TDMBaseLocalDatasnap::Create<TDMLocalPayable>(m_connection);
    m_dmProfile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(m_connection);
    // Read once per dialog and used by LoadPayable to decide about the OK button; rights that
    // change while the dialog is open are not noticed here.
    PaymentLevel = TPaymentUserRights::Read(m_connection).PaymentPermissions;
    FillGroupList();

    // The questions, pickers and the entry window are called through replaceable members. An empty
    // AskYesNo or AskOkCancel counts as a refusal, and an empty PickPayee or CreatePayee as no
    // payee. ShowEntry is called without such a test, so a replacement must be callable.
    AskYesNo = [this](const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    AskOkCancel = [this](const QString &Text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    ShowEntry = [](TfmJEDlg &Dlg) { return Dlg.exec(); };
    PickPayee = [](const QString &Name) {
        // Starts at zero, so a picker that sets no number yields zero, which NameButtonClick takes
        // as no payee.
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kOtherProfiles, Name, no);
        return no;
    };
    CreatePayee = [this](const QString &Name) { return NewProfile(QStringLiteral("O"), Name, true, this); };

    connect(NameButton, &QPushButton::clicked, this, &TfmPayableDlg::NameButtonClick);
    connect(EditProfileName, &TVKBaseComboEdit::OnCreateNew, this, &TfmPayableDlg::EditProfileNameCreateNew);
    connect(EditProfileName, &TVKProfileEdit::OnDblClick, this, &TfmPayableDlg::EditProfileNameDblClick);
    connect(BtnHistory, &QPushButton::clicked, this, &TfmPayableDlg::BtnHistoryClick);
    // textChanged also fires when code sets a text, so loading a record passes through
    // EditAmountValueChanged too. LoadPayable therefore sets the final changed state after all
    // edits are filled.
    for (QLineEdit *e : {EditPayableCode, EditInvoiceReference, ComboBoxPayableGroup->lineEdit(),
                         static_cast<QLineEdit *>(EditAmount), static_cast<QLineEdit *>(EditCreationDate),
                         static_cast<QLineEdit *>(EditPayableDate), static_cast<QLineEdit *>(EditProfileName)})
        connect(e, &QLineEdit::textChanged, this, &TfmPayableDlg::EditAmountValueChanged);
    connect(ComboBoxStatus, &QComboBox::currentIndexChanged, this, &TfmPayableDlg::EditAmountValueChanged);
    connect(MemoRemarks, &QPlainTextEdit::textChanged, this, &TfmPayableDlg::EditAmountValueChanged);
}

TfmPayableDlg::~TfmPayableDlg() = default;

void TfmPayableDlg::FormShow()
{
    TfmBaseEditDlg::FormShow();
    LoadWindowSizeFromRegistry(kSettingsName, CheckBoxContinue, false);
}

void TfmPayableDlg::EditAmountValueChanged()
{
    SetChanged(true);
}

// Refilling an editable combo box disturbs its text: clear empties it and the first added item
// becomes current. The typed text is therefore saved first and put back last, after index -1 has
// removed the selection. With "RENT" typed, the box holds "RENT" again at the end, whether or not
// it is in the list.
void TfmPayableDlg::FillGroupList()
{
    const QString typed = ComboBoxPayableGroup->currentText();
    ComboBoxPayableGroup->clear();
    for (int type : kPaymentGroupTypes)
        ComboBoxPayableGroup->addItems(TGlobalDefaults::Instance().GroupNames(type));
    ComboBoxPayableGroup->setCurrentIndex(-1);
    ComboBoxPayableGroup->setEditText(typed);
}

// Keeps "To Be Paid" at index 0 and "Recurring" last, which LoadPayable and SaveRecord rely on.
// Paid is offered for existing records only, so a new payable cannot be entered as paid.
void TfmPayableDlg::FillStatusList(bool WithPaid)
{
    // Without the blocker, clearing and refilling would emit currentIndexChanged and mark the
    // record as changed.
    const QSignalBlocker block(ComboBoxStatus);
    ComboBoxStatus->clear();
    ComboBoxStatus->addItem(kToBePaid);
    if (WithPaid)
        ComboBoxStatus->addItem(kPaid);
    ComboBoxStatus->addItem(kRecurring);
}

bool TfmPayableDlg::RecurringSelected() const
{
    // Compares the text because the position varies: "Recurring" is at index 1 in the list without
    // "Paid" and at index 2 with it.
    return ComboBoxStatus->currentText() == kRecurring;
}

// Zero stands for no usable payee. Blank text returns it without asking the control, and a name
// the control rejects with a standard exception returns it too, so Validate can report the problem
// by its own rules instead of ending in that exception.
qint64 TfmPayableDlg::PayeeNo()
{
    if (EditProfileName->text().trimmed().isEmpty())
        return 0;
    try {
        return EditProfileName->ProfileNo();
    } catch (const std::exception &) {
        return 0;
    }
}

void TfmPayableDlg::InitNewPayable()
{
    // The number has to be set first, since the caption below reads it back through RecNo.
    SetRecNo(m_dmPayable->NewPayable(-2));
    SetWindowCaption(QStringLiteral("Create New Operating Payable #%1").arg(RecNo()));
    EditAmount->SetValue(0);
    EditPayableCode->clear();
    EditProfileName->SetProfileNo(0);
    EditInvoiceReference->clear();
    MemoRemarks->clear();
    ComboBoxPayableGroup->setCurrentIndex(-1);
    ComboBoxPayableGroup->setEditText(QString());
    FillStatusList(false);
    ComboBoxStatus->setCurrentIndex(0);
    ComboBoxStatus->setEnabled(true);
    BtnHistory->hide();
    EditAmount->setFocus();
}

void TfmPayableDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    LoadPayable(RecNo, CopyRecNo);
}

// Payable_No -1 asks for a new record, and CopyPayable_No -1 means there is nothing to copy. A
// blank new payable returns early; copies and existing records go on to fill the edits from the
// dataset.
void TfmPayableDlg::LoadPayable(qint64 Payable_No, qint64 CopyPayable_No)
{
    // Undoes what an earlier load may have left: the entry number of a copied payable, and edits
    // closed for a paid one.
    CopyJENo = -1;
    EditAmount->setEnabled(true);
    EditCreationDate->setEnabled(true);
    EditPayableDate->setEnabled(true);
    const bool isNew = Payable_No == -1;
    if (isNew) {
        InitNewPayable();
        if (CopyPayable_No == -1) {
            SetChanged(true);
            BtnOK->setEnabled(PayableDlgRules::CanSave(PaymentLevel, true));
            return;
        }
        // InitNewPayable has already created the new row, so the copied values go into that row
        // and are read from it below like those of an existing record.
        m_dmPayable->CopyPayable(CopyPayable_No);
        TClientDataSet &source = m_dmPayable->CopyDataset();
        // Remembers the source's journal entry. If it has none, CopyJENo stays -1 and
        // ProposePayableJE works out the lines itself.
        if (!source.IsEmpty() && !F(source, "JERecord_LinkNo")->IsNull())
            CopyJENo = F(source, "JERecord_LinkNo")->AsLargeInt();
    } else {
        SetRecNo(Payable_No);
        m_dmPayable->LoadRecord(Payable_No, QStringLiteral("RecNo"), false);
        if (m_dmPayable->MainQueryDataset()->IsEmpty())
            throw Exception(QStringLiteral("Record Not Found."));
        // The list must contain "Paid" before the status is selected below, or a paid record could
        // not be shown. The box is then closed, so the status of an existing payable is not
        // changed in this dialog.
        FillStatusList(true);
        ComboBoxStatus->setEnabled(false);
        CheckBoxContinue->hide();
        BtnHistory->show();
    }
    TClientDataSet &p = *m_dmPayable->MainQueryDataset();
    EditAmount->SetValue(F(p, "Amount")->IsNull() ? 0 : F(p, "Amount")->AsLargeInt());
    EditCreationDate->SetValue(DateOf(F(p, "CreationDate")));
    EditPayableDate->SetValue(DateOf(F(p, "PayableDate")));
    EditPayableCode->setText(F(p, "Code")->AsString());
    // The selection is removed first because changing the index also changes the edit text; in the
    // other order the group just loaded would be lost.
    ComboBoxPayableGroup->setCurrentIndex(-1);
    ComboBoxPayableGroup->setEditText(F(p, "PayableGroup")->AsString());
    EditProfileName->SetProfileNo(F(p, "Profile_LinkNo")->IsNull() ? 0 : F(p, "Profile_LinkNo")->AsLargeInt());
    MemoRemarks->setPlainText(F(p, "Remarks")->AsString());
    EditInvoiceReference->setText(F(p, "InvoiceRef")->AsString());
    const int status = F(p, "PayableStatus_LinkNo")->AsInteger();
    if (status == TDMLocalPayable::StatusToBePaid) {
        ComboBoxStatus->setCurrentIndex(0);
    } else if (status == TDMLocalPayable::StatusPaid) {
        ComboBoxStatus->setCurrentIndex(ComboBoxStatus->findText(kPaid));
        // A paid payable keeps its amount and dates.
        EditAmount->setEnabled(false);
        EditCreationDate->setEnabled(false);
        EditPayableDate->setEnabled(false);
    } else {
        // Any status other than the two tested above is shown as recurring. The stored texts then
        // replace the dates set earlier, because a recurring payable keeps its two dates as text.
        ComboBoxStatus->setCurrentIndex(ComboBoxStatus->count() - 1);
        EditCreationDate->SetEditText(F(p, "RecurCreationDate")->AsString());
        EditPayableDate->SetEditText(F(p, "RecurPayableDate")->AsString());
    }
    SetWindowCaption(QStringLiteral("Edit Operating Payable #%1").arg(RecNo()));
    // Comes after all edits are filled, because filling them has already set the flag through
    // their signals. An existing record ends up unchanged, while a copy counts as changed and can
    // be saved without further typing.
    SetChanged(isNew);
    BtnOK->setEnabled(PayableDlgRules::CanSave(PaymentLevel, isNew));
}

// An unchanged record passes without the rules being applied, so an old payable that breaks them
// can still be closed with OK.
bool TfmPayableDlg::Validate()
{
    if (!TfmBaseEditDlg::Validate())
        return false;
    if (!Changed())
        return true;
    PayableDlgRules::TInput in;
    const QDate created = EditCreationDate->Value();
    const QDate payable = EditPayableDate->Value();
    in.HasCreationDate = created.isValid();
    in.HasPayableDate = payable.isValid();
    // Tested only when both dates are valid: 10 May against 5 May gives true, while a missing date
    // gives false and is reported through the two Has flags instead.
    in.CreationAfterPayable = in.HasCreationDate && in.HasPayableDate && created > payable;
    in.PayeeNo = PayeeNo();
    in.Amount = EditAmount->Value();
    in.Recurring = RecurringSelected();
    // The raw texts go along because recurring payables are stored by text, where the parsed dates
    // may be invalid.
    in.CreationText = EditCreationDate->text();
    in.PayableText = EditPayableDate->text();
    const PayableDlgRules::TFailure f = PayableDlgRules::Validate(in);
    if (!f.Message.isEmpty()) {
        QWidget *focus = nullptr;
        switch (f.Focus) {
        case PayableDlgRules::TControl::PayableDate: focus = EditPayableDate; break;
        case PayableDlgRules::TControl::Payee: focus = EditProfileName; break;
        case PayableDlgRules::TControl::Amount: focus = EditAmount; break;
        case PayableDlgRules::TControl::CreationDate: focus = EditCreationDate; break;
        case PayableDlgRules::TControl::None: break;
        }
        ValidateError(f.Message, focus);
    }
    // Asked after the rules have passed, so the user is not questioned about input that would be
    // refused anyway. Cancel keeps the record unsaved.
    if (m_dmPayable->CheckDupeInvoiceRef(EditInvoiceReference->text(), in.PayeeNo, RecNo()))
        return AskOkCancel && AskOkCancel(QStringLiteral("Duplicate Invoice Reference -- Save Anyway?"));
    return true;
}

// Saving an unchanged record skips the posting but still stores the window size and runs the
// journal entry step, so an entry can be added to an existing payable without editing it.
bool TfmPayableDlg::SaveRecord(QObject *Sender)
{
    if (!TfmBaseEditDlg::SaveRecord(Sender))
        return false;
    if (!Validate())
        return false;
    if (Changed()) {
        TClientDataSet &p = *m_dmPayable->MainQueryDataset();
        // Fields can be written only in insert or edit state; a row already in one of them must
        // keep it, so Edit is called from other states only.
        if (p.State() != dsInsert && p.State() != dsEdit)
            p.Edit();
        F(p, "Amount")->SetAsLargeInt(EditAmount->Value());
        F(p, "CreationDate")->SetAsDateTime(DayOf(EditCreationDate->Value()));
        F(p, "PayableDate")->SetAsDateTime(DayOf(EditPayableDate->Value()));
        // Upper case is applied again here, as the handlers on the edits see typing but not texts
        // loaded by code.
        F(p, "Code")->SetAsString(EditPayableCode->text().toUpper());
        F(p, "PayableGroup")->SetAsString(ComboBoxPayableGroup->currentText().toUpper());
        F(p, "Profile_LinkNo")->SetAsLargeInt(PayeeNo());
        F(p, "Remarks")->SetAsString(MemoRemarks->toPlainText());
        F(p, "InvoiceRef")->SetAsString(EditInvoiceReference->text().toUpper());
        if (RecurringSelected()) {
            F(p, "RecurCreationDate")->SetAsString(EditCreationDate->text().trimmed());
            F(p, "RecurPayableDate")->SetAsString(EditPayableDate->text().trimmed());
            F(p, "PayableStatus_LinkNo")->SetAsInteger(TDMLocalPayable::StatusRecurring);
        } else {
            // Clears both texts for the other statuses, so a row that held recurring dates does
            // not keep them beside its real ones.
            F(p, "RecurCreationDate")->SetAsString(QString());
            F(p, "RecurPayableDate")->SetAsString(QString());
            F(p, "PayableStatus_LinkNo")
                ->SetAsInteger(ComboBoxStatus->currentIndex() == 0 ? TDMLocalPayable::StatusToBePaid
                                                                   : TDMLocalPayable::StatusPaid);
        }
        p.Post();
        m_dmPayable->ApplyUpdates(QStringLiteral("Payable"));
        EditRecordSaved() = true;
    }
    SaveWindowSizeToRegistry(kSettingsName, CheckBoxContinue);
    // The payable is saved: a failing entry step is told and leaves it so.
    ControlErrors::Run(this, [this] { ProposePayableJE(Show_JE); });
    return true;
}

// Works from the saved row in two branches. Without a linked entry, the JEPrompt setting decides
// whether to stop, ask or open a new entry straight away. With a linked entry, it is shown only if
// ShowJE is set, so an ordinary save ends quietly.
void TfmPayableDlg::ProposePayableJE(bool ShowJE)
{
    // The saved row with the entry the server linked.
    m_dmPayable->LoadRecord(RecNo(), QStringLiteral("RecNo"), false);
    TClientDataSet &p = *m_dmPayable->MainQueryDataset();
    if (p.IsEmpty())
        return;
    auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
    // Must run before the GL_Defaults lookups below, which would otherwise not see the refreshed
    // setup.
    setup->RefreshGLSetupCDS();
    const qint32 opPayable = setup->GL_Defaults[kOperatingPayable];
    const qint64 amount = F(p, "Amount")->IsNull() ? 0 : F(p, "Amount")->AsLargeInt();
    const QDate created = DateOf(F(p, "CreationDate"));
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    if (F(p, "JERecord_LinkNo")->IsNull()) {
        const PayableDlgRules::TOffer offer = PayableDlgRules::Offer(QString(defaults.JEPrompt));
        if (offer == PayableDlgRules::TOffer::Nothing)
            return;
        if (offer == PayableDlgRules::TOffer::Ask && !(AskYesNo && AskYesNo(QStringLiteral("Create Journal Entry?"))))
            return;
        TfmJEDlg je(this, m_connection, true);
        je.IsPrompt = 1;
        je.BankGLNo = opPayable;
        je.PromptDate = created;
        // The sign is turned: a payable of 250.00 is handed to the entry dialog as -250.00, here
        // and when an existing entry is shown.
        je.PromptAmount = -amount;
        je.LoadJE(-1, RecurringSelected() ? 4 : 1, CopyJENo, false);
        je.MemoRemarks->setPlainText(PayableDlgRules::EntryRemarks(F(p, "Remarks")->AsString(), EditProfileName->text()));
        je.CheckBoxContinue->hide();
        je.Payable_LinkNo = RecNo();
        je.EditActivityDate->SetValue(created);
        // Lines are proposed only when there is no source entry; a copied payable has already
        // passed its entry number to LoadJE above.
        if (CopyJENo == -1) {
            PayableDlgRules::TProposalInput in;
            in.Amount = amount;
            in.OperatingPayableGL = opPayable;
            in.DefaultGLBranch = defaults.DefaultGLBr;
            // Fills the payee's accounts, rate and branch straight into the input, so it has to
            // precede ProposeLines.
            m_dmProfile->GetGLNumbers(PayeeNo(), in.GL1, in.GL2, in.GL2Rate, in.PayeeGLBranch);
            in.TaxPayableGL = setup->GL_Defaults[kTaxPayable];
            in.TaxReceivableGL = setup->GL_Defaults[kTaxReceivable];
            in.CountryVersionNo = TSessionValues::Current().CountryVersionNo;
            in.AgencyTaxRate = defaults.GSTRate;
            for (const PayableDlgRules::TLine &l : PayableDlgRules::ProposeLines(in))
                je.AddDetail(l.GLNo, QString(), l.BranchNo, QString(), QString(), l.Debit, l.Credit);
        }
        ShowEntry(je);
        return;
    }
    if (!ShowJE)
        return;
    // The exception is raised after the payable was saved and is handled by the Run call in
    // SaveRecord, so the save itself still succeeds.
    if (TfmJEDlg::Session().GLPermissionLevel == 3)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Journal Entries."));
    TfmJEDlg je(this, m_connection, true);
    je.LoadJE(F(p, "JERecord_LinkNo")->AsLargeInt(), 0, 0, false);
    je.IsPrompt = 1;
    je.BankGLNo = opPayable;
    je.PromptDate = created;
    je.PromptAmount = -amount;
    ShowEntry(je);
}

void TfmPayableDlg::NameButtonClick()
{
    ControlErrors::Run(this, [this] {
        // A cancelled picker empties the payee.
        const qint64 no = PickPayee ? PickPayee(EditProfileName->text()) : 0;
        EditProfileName->SetProfileNo(no > 0 ? no : 0);
        // Set explicitly because textChanged stays silent when the picked name equals the text
        // already there, although the number behind it may differ.
        SetChanged(true);
    });
}

void TfmPayableDlg::EditProfileNameCreateNew()
{
    ControlErrors::Run(this, [this] {
        const qint64 created = CreatePayee ? CreatePayee(EditProfileName->text()) : 0;
        // Zero or a negative result empties the payee. No explicit changed flag is set here; a new
        // text marks the record through its signal.
        EditProfileName->SetProfileNo(created > 0 ? created : 0);
    });
}

void TfmPayableDlg::EditProfileNameDblClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = PayeeNo();
        if (no > 0)
            ShowProfile(no, 0, false, nullptr, this);
    });
}

void TfmPayableDlg::BtnHistoryClick()
{
    ControlErrors::Run(this, [this] {
        ShowRecordHistory(RecNo(), QStringLiteral("Payable"), QStringLiteral("Operating Payables"), m_connection);
    });
}

// The rights check throws before any window is built. The unique_ptr destroys the dialog if
// LoadRecord fails, and is released once the dialog is ready to stay open. The result is -1 in
// each case, not the new record's number.
int NewPayable(qint64 CopyRecNo, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner, TDMAppServerClient *Connection)
{
    PayableDlgRules::CheckCreatePermission(TPaymentUserRights::Read(Connection).PaymentPermissions);
    auto dlg = std::make_unique<TfmPayableDlg>(Owner, false, Connection);
    dlg->SetQueryFm(QueryFm);
    dlg->LoadRecord(-1, CopyRecNo);
    dlg.release()->show();
    return -1;
}

int ShowPayable(qint64 RecNo, TfmBaseRecQueryDlg *QueryFm, bool ShowJE, QWidget *Owner, bool Modal,
                TDMAppServerClient *Connection)
{
    PayableDlgRules::CheckViewPermission(TPaymentUserRights::Read(Connection).PaymentPermissions);
    auto dlg = std::make_unique<TfmPayableDlg>(Owner, Modal, Connection);
    dlg->SetQueryFm(QueryFm);
    dlg->LoadRecord(RecNo, -1);
    dlg->Show_JE = ShowJE;
    // A modeless dialog outlives this call, so ownership is given up and 0 is returned at once. A
    // modal one stays owned here, is destroyed on return, and gives back the result of exec.
    if (!Modal) {
        dlg.release()->show();
        return 0;
    }
    return dlg->exec();
}

// Args: "RecNo" and "Modal" show a payable (the journal-entry dialog's View
// Payable); without "RecNo" a new one, "CopyRecNo" copying another.
VESKO_REGISTER_SHELL_ACTION(TfmPayableDlg, QStringLiteral("TfmPayableDlg"), [](QWidget *Owner, const QVariantMap &Args) {
    if (Args.contains(QStringLiteral("RecNo"))) {
        ShowPayable(Args.value(QStringLiteral("RecNo")).toLongLong(), nullptr, false, Owner,
                    Args.value(QStringLiteral("Modal"), false).toBool());
        return;
    }
    // A missing "CopyRecNo" becomes -1, which LoadPayable takes as a blank payable.
    NewPayable(Args.value(QStringLiteral("CopyRecNo"), -1).toLongLong(), nullptr, Owner);
})

// Payments > Create Payable: a fresh payable, not modal, owned by the main window.
VESKO_REGISTER_SHELL_ACTION(NewPayable, QStringLiteral("NewPayable"), [](QWidget *Owner, const QVariantMap &) {
    NewPayable(-1, nullptr, Owner);
})
