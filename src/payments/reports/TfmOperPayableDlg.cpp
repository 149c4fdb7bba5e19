/*
 * Collects the filters for a payables report, turns them into query parameters on one data module,
 * and sends that module to a printed report or a mail merge. FormCreate makes the module, so it
 * has to run before PrepareQuery or ExecuteReport, which use it unchecked. PrepareQuery rewrites
 * the parameters from the current widgets, and ExecuteReport then chooses the output.
 * PrintPayables takes the same path from code, with a list of payable numbers set beforehand.
 */
#include "payments/reports/TfmOperPayableDlg.h"

#include "controls/QueryScreenRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "platform/Exception.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "payments/reports/TDMLocalOperPayable.h"
#include "payments/reports/TrmOperPayable.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// PrintPayables asks for the dialog by this same id, so the two numbers have to change together.
VESKO_REGISTER_REPORT_DIALOG(TfmOperPayableDlg, 163)

namespace {
// Reset fills the payment group combo from these group types, in this order.
constexpr int kPaymentGroupTypes[] = {6, 7};
constexpr int kProfileKindOther = 4;
// Zero-based position of "Starting With" in ComboRemarks, counting the blank entry as 0. Inserting
// an entry before it shifts this value.
constexpr int kStartingWith = 5;

// Blank text is tested before the control's value is read, and gives an invalid QDateTime, which
// callers take as no date. A real date gets midnight as its time: 5 March becomes 5 March 00:00,
// for upper bounds too.
QDateTime DateOf(TDateEdit *D)
{
    const QDate d = D->text().trimmed().isEmpty() ? QDate() : D->Value();
    return d.isValid() ? QDateTime(d, QTime()) : QDateTime();
}
} // namespace

TfmOperPayableDlg::TfmOperPayableDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Operating Payables Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(W, row, 1, 1, 3);
        ++row;
    };
    // The edits come in as references to pointers, so the new controls land in the member fields.
    // The row counter is shared with place, so the order of calls is the order on screen.
    auto range = [&](const QString &Caption, TDateEdit *&From, TDateEdit *&To, const char *FromName,
                     const char *ToName) {
        From = new TDateEdit(pnMain);
        To = new TDateEdit(pnMain);
        for (TDateEdit *d : {From, To}) {
            d->SetAllowBlank(true);
            d->SetResolveDateExpr(false);
        }
        From->setObjectName(QString::fromLatin1(FromName));
        To->setObjectName(QString::fromLatin1(ToName));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(From, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("To"), pnMain), row, 2);
        grid->addWidget(To, row, 3);
        ++row;
    };
    range(QStringLiteral("Date &Entered"), EditCreateFrom, EditCreateTo, "EditCreateFrom", "EditCreateTo");
    range(QStringLiteral("Date &Payable"), EditPayableFrom, EditPayableTo, "EditPayableFrom", "EditPayableTo");
    CheckListStatus = new TVKComboCheckList(pnMain);
    // PrepareQuery reads these by position, 0 to 2, so the order here must match its three status
    // parameters.
    CheckListStatus->SetItems({QStringLiteral("To Be Paid"), QStringLiteral("Paid"), QStringLiteral("Recurring")});
    CheckListStatus->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    place(QStringLiteral("Payable &Status"), CheckListStatus, "CheckListStatus");
    EditCode = new QLineEdit(pnMain);
    EditCode->setMaxLength(10);
    // textEdited fires for typing but not for setText, so the handler doesn't call itself. setText
    // moves the cursor to the end, hence the saved position: typing x into AB|CD leaves the cursor
    // after the X, not after the D.
    connect(EditCode, &QLineEdit::textEdited, EditCode, [this](const QString &Text) {
        const int at = EditCode->cursorPosition();
        EditCode->setText(Text.toUpper());
        EditCode->setCursorPosition(at);
    });
    place(QStringLiteral("Payable &Code"), EditCode, "EditCode");
    EditProfile = new TVKProfileEdit(pnMain);
    EditProfile->ProfileTypes = prOther;
    EditProfile->setObjectName(QStringLiteral("EditProfile"));
    BtnProfile = new QPushButton(QStringLiteral("P&rofile"), pnMain);
    BtnProfile->setObjectName(QStringLiteral("BtnProfile"));
    grid->addWidget(BtnProfile, row, 0);
    grid->addWidget(EditProfile, row, 1, 1, 3);
    ++row;
    PickProfile = [](const QString &Name) {
        // Stays 0, meaning no profile, unless the picker stores a number.
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kProfileKindOther, Name, no);
        return no;
    };
    // PickProfile is looked up at each click, not captured now, so a replacement assigned later
    // takes effect. An empty function yields 0.
    ConnectProfilePicker(this, BtnProfile, EditProfile,
                         [this](const QString &Name) { return PickProfile ? PickProfile(Name) : 0; });
    ComboRemarks = new QComboBox(pnMain);
    // The position in this list is sent as the remarks condition, so reordering entries changes
    // the meaning of the query.
    ComboRemarks->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                            QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"),
                            QStringLiteral("Contains"), QStringLiteral("In"), QStringLiteral("Not In")});
    ComboRemarks->setObjectName(QStringLiteral("ComboRemarks"));
    EditRemarks = new QLineEdit(pnMain);
    EditRemarks->setMaxLength(512);
    EditRemarks->setObjectName(QStringLiteral("EditRemarks"));
    grid->addWidget(new QLabel(QStringLiteral("Re&marks"), pnMain), row, 0);
    grid->addWidget(ComboRemarks, row, 1);
    grid->addWidget(EditRemarks, row, 2, 1, 2);
    ++row;
    ComboPaymentGroup = new QComboBox(pnMain);
    ComboPaymentGroup->setEditable(true);
    place(QStringLiteral("Payment Gro&up"), ComboPaymentGroup, "ComboPaymentGroup");
    CheckPrintJE = new QCheckBox(QStringLiteral("Print &Journal Entry"), pnMain);
    CheckPrintJE->setObjectName(QStringLiteral("CheckPrintJE"));
    grid->addWidget(CheckPrintJE, row, 1, 1, 3);
    ++row;
    ComboFormat = new QComboBox(pnMain);
    // ExecuteReport treats position 1 as the mail merge and anything else as the report.
    ComboFormat->addItems({QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    place(QStringLiteral("Output Format"), ComboFormat, "ComboFormat");
    // Comes last because Reset, which FormCreate calls, writes to the widgets built above.
    Created();
}

TfmOperPayableDlg::~TfmOperPayableDlg()
{
    // Members are destroyed before the base class, so the borrowed pointer is dropped here before
    // m_dm frees the module.
    LocalReportDM = nullptr;
}

void TfmOperPayableDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalOperPayable>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmOperPayableDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    for (TDateEdit *d : {EditCreateFrom, EditCreateTo, EditPayableFrom, EditPayableTo})
        d->setText(QString());
    CheckListStatus->SetAllChecked(true);
    EditCode->clear();
    EditProfile->SetProfileNo(0);
    ComboRemarks->setCurrentIndex(kStartingWith);
    EditRemarks->clear();
    // Emptied first so that repeated resets don't list the group names twice.
    ComboPaymentGroup->clear();
    for (int type : kPaymentGroupTypes)
        ComboPaymentGroup->addItems(TGlobalDefaults::Instance().GroupNames(type));
    // Adding items to an empty combo selects the first one. Without these two lines that group
    // would silently become a filter.
    ComboPaymentGroup->setCurrentIndex(-1);
    ComboPaymentGroup->setEditText(QString());
    CheckPrintJE->setChecked(true);
    ComboFormat->setCurrentIndex(0);
}

void TfmOperPayableDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // These three are set below only when there is a value, so an earlier run's value would
    // otherwise stay in force.
    for (const char *name : {"PayableList", "PayableCode", "PayableGroup"})
        if (TParam *old = p.FindParam(QString::fromLatin1(name)))
            old->Clear();
    auto param = [&](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // Works on a copy, so numbers parsed from the property are not kept in the field. A filled
    // field wins over the property.
    QVector<qint64> list = PayableList;
    const QVariant passed = property("PayableList");
    if (list.isEmpty() && passed.isValid()) {
        // Only numbers: a list that is not one must never widen the report to every payable.
        for (const QString &item : passed.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 no = item.trimmed().toLongLong(&ok);
            // Spaces around a number are accepted: "12, 15" gives 12 and 15, while "12,x" or
            // "12,0" stops the run.
            if (!ok || no <= 0)
                throw Exception(QStringLiteral("Invalid Payable Number: ") + item.trimmed());
            list << no;
        }
    }
    if (!list.isEmpty()) {
        QStringList numbers;
        for (qint64 n : list)
            numbers << QString::number(n);
        param("PayableList").SetAsString(numbers.join(QLatin1Char(',')));
    }
    // A blank date clears its parameter, so each of the four bounds can be left open separately.
    for (auto [edit, name] : {std::pair{EditCreateFrom, "CreateDateFrom"}, std::pair{EditCreateTo, "CreateDateTo"},
                              std::pair{EditPayableFrom, "PayableDateFrom"}, std::pair{EditPayableTo, "PayableDateTo"}}) {
        const QDateTime d = DateOf(edit);
        if (d.isValid())
            param(name).SetValue(d);
        else
            param(name).Clear();
    }
    param("StatusToBePaid").SetAsBoolean(CheckListStatus->Checked(0));
    param("StatusPaid").SetAsBoolean(CheckListStatus->Checked(1));
    param("StatusRecurring").SetAsBoolean(CheckListStatus->Checked(2));
    const QString code = EditCode->text().trimmed();
    if (!code.isEmpty())
        param("PayableCode").SetAsString(code);
    // A typed payee must name a profile: dropping it would print every payee.
    const qint64 profile = EditProfile->text().trimmed().isEmpty() ? 0 : EditProfile->ProfileNo();
    if (profile == 0 && !EditProfile->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("No Matching Profiles Found."));
    // Zero gets this far only when the payee box is blank.
    param("PayableProfileNo").SetAsLargeInt(profile);
    param("PayableRemarksCond").SetAsInteger(ComboRemarks->currentIndex());
    // Sent untrimmed and even when empty, unlike the code and the group.
    param("PayableRemarks").SetAsString(EditRemarks->text());
    const QString group = ComboPaymentGroup->currentText().trimmed();
    if (!group.isEmpty())
        param("PayableGroup").SetAsString(group);
}

void TfmOperPayableDlg::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked: the class registered under this name must create a TrmOperPayable.
    auto &report = static_cast<TrmOperPayable &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmOperPayable")), IsPreview));
    // The report borrows the module that PrepareQuery filled, and the dialog keeps ownership.
    report.DMLocalOperPayable = m_dm.get();
    report.PrintJE = CheckPrintJE->isChecked();
    // Only the date-entered range is handed over here, and a blank bound arrives as an invalid
    // date.
    report.FromDate = DateOf(EditCreateFrom);
    report.ToDate = DateOf(EditCreateTo);
    report.ReportTitle = windowTitle();
    report.Orientation = TPrinterOrientation::poLandscape;
    PrintReport(IsPreview);
}

void TfmOperPayableDlg::PrintPayables(const QVector<qint64> &Payables, QWidget *PreviewOwner)
{
    std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(163, nullptr, false, {{QStringLiteral("BatchId"), 163}});
    auto *dlg = dynamic_cast<TfmOperPayableDlg *>(created.get());
    // Covers both no dialog and one of another type; either way nothing is printed and no error is
    // raised.
    if (!dlg)
        return;
    // Must be set before GenerateReport so that the query can pick it up. The dialog itself is
    // destroyed when this function returns.
    dlg->PayableList = Payables;
    dlg->PreviewOwner = PreviewOwner;
    dlg->GenerateReport(true);
}
