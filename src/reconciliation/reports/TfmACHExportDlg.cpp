/*
 * Lets the user pick a bank account and a period, fetches the payments and either prints them or
 * writes them to a payment file. PrepareQuery sends the choices as query parameters, and
 * ExecuteReport then branches on the format's index. The file path reads the bank's details from
 * the selected lookup line and builds the file twice, once to check it and once with its final
 * File ID. Clock, when set, replaces the system time throughout, including for the default
 * effective date.
 */
#include "reconciliation/reports/TfmACHExportDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TACHFile.h"
#include "reconciliation/reports/TDMLocalACHExport.h"
#include "reconciliation/reports/TrmACHExport.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>

VESKO_REGISTER_REPORT_DIALOG(TfmACHExportDlg, 172)

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

// Fields of the bank's lookup line (the bank setup).
constexpr int kRoutingNoField = 8;
constexpr int kCompanyNameField = 10;
constexpr int kCompanyIDField = 11;
constexpr int kEntryDescriptionField = 12;
constexpr int kDescriptorLineField = 13;

// Gives a null date and time for a blank or invalid edit, which the callers test with isValid. The
// text is looked at first, so a blank edit counts as no date whatever Value returns.
QDateTime DateOf(TDateEdit *D)
{
    const QDate d = D->text().trimmed().isEmpty() ? QDate() : D->Value();
    return d.isValid() ? QDateTime(d, QTime()) : QDateTime();
}
} // namespace

TfmACHExportDlg::TfmACHExportDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("ACH Export"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Each call fills one grid row, caption left and edit right, and moves row on, so the order of
    // the calls is the order on screen.
    auto add = [&](const QString &Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(Edit, row++, 1);
    };
    ComboBoxFormat = new QComboBox(pnMain);
    ComboBoxFormat->addItems({QStringLiteral("Report"), QStringLiteral("File")});
    add(QStringLiteral("Format"), ComboBoxFormat, "ComboBoxFormat");
    edBankNo = new TQLXComboBank(pnMain);
    add(QStringLiteral("Bank Acct"), edBankNo, "edBankNo");
    edFrom = new TDateEdit(pnMain);
    add(QStringLiteral("From"), edFrom, "edFrom");
    edTo = new TDateEdit(pnMain);
    add(QStringLiteral("To"), edTo, "edTo");
    ComboBoxPayType = new QComboBox(pnMain);
    // The payment type is for display only: Reset selects "Made" and PrepareQuery sends a fixed
    // value without reading this box.
    ComboBoxPayType->setEnabled(false);
    add(QStringLiteral("Payment Type"), ComboBoxPayType, "ComboBoxPayType");
    EditClientNumber = new QLineEdit(pnMain);
    EditClientNumber->setMaxLength(10);
    add(QStringLiteral("Client Number"), EditClientNumber, "EditClientNumber");
    EditFileDescriptor = new QLineEdit(pnMain);
    EditFileDescriptor->setMaxLength(10);
    add(QStringLiteral("File Descriptor"), EditFileDescriptor, "EditFileDescriptor");
    edEffectiveDate = new TDateEdit(pnMain);
    add(QStringLiteral("Effective Date"), edEffectiveDate, "edEffectiveDate");
    pnMain->setMinimumSize(340, 220);
    connect(edBankNo, &QComboBox::currentIndexChanged, this, &TfmACHExportDlg::BankChanged);
    // Set before Created, and public, so a caller can replace the message box with its own
    // handler.
    ShowInformation = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    Created();
}

TfmACHExportDlg::~TfmACHExportDlg()
{
    // The base class keeps a plain pointer to the module that m_dm owns, and m_dm is gone by the
    // time the base destructor runs.
    LocalReportDM = nullptr;
}

void TfmACHExportDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalACHExport>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmACHExportDlg::Reset(bool LoadDefaults)
{
    for (TDateEdit *d : {edFrom, edTo})
        d->SetDefaultDate(QStringLiteral("="));
    TfmBaseReportDlg::Reset(LoadDefaults);
    ComboBoxFormat->setCurrentIndex(0);
    // The entries are cleared first because Reset can run repeatedly and would otherwise add them
    // again.
    ComboBoxPayType->clear();
    ComboBoxPayType->addItems({Translated("StrReceived", "Received"), Translated("StrMade", "Made")});
    ComboBoxPayType->setCurrentIndex(1);
    edEffectiveDate->SetValue(TACHFile::NextBusinessDay((Clock ? *Clock : TClock::System()).Now().date()));
    // Called directly because a reset that leaves the bank's index unchanged sends no signal, and
    // the descriptor edit must still match the bank.
    BankChanged();
}

bool TfmACHExportDlg::Validate()
{
    // A missing bank is raised as an error, so this method either returns true or throws.
    if (edBankNo->BankNo() <= 0)
        throw Exception(QStringLiteral("Bank Acct Must Be Selected."));
    return true;
}

void TfmACHExportDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    for (auto [edit, name] : {std::pair{edFrom, "FromDate"}, std::pair{edTo, "ToDate"}}) {
        const QDateTime d = DateOf(edit);
        // A blank date sets nothing, and its parameter stays as the base class's PrepareQuery left
        // it.
        if (d.isValid())
            p.ParamByName(QString::fromLatin1(name)).SetValue(d);
    }
    p.ParamByName(QStringLiteral("BankNo")).SetAsInteger(int(edBankNo->BankNo()));
    // Only payments made are paid out through the file.
    p.ParamByName(QStringLiteral("PayType")).SetAsInteger(2);
}

void TfmACHExportDlg::ExecuteReport(bool IsPreview)
{
    if (ComboBoxFormat->currentIndex() == 1) {
        WriteACHFile(IsPreview);
        return;
    }
    auto &report =
        static_cast<TrmACHExport &>(CreateReport(TReportClass::Find(QStringLiteral("TrmACHExport")), IsPreview));
    // The report works on the dialog's own data module, which therefore has to outlive the
    // printing.
    report.ACHExportDM = m_dm.get();
    report.ReportTitle = windowTitle();
    report.ReportSubTitle = QStringLiteral("Bank Acct: ") + edBankNo->currentText().trimmed();
    report.FromDate = DateOf(edFrom);
    report.ToDate = DateOf(edTo);
    PrintReport(IsPreview);
}

void TfmACHExportDlg::BankChanged()
{
    // Only a bank that asks for the descriptor line gets one.
    const bool wanted = edBankNo->SelectedField(kDescriptorLineField) == QLatin1String("Y");
    EditFileDescriptor->setEnabled(wanted);
}

void TfmACHExportDlg::WriteACHFile(bool IsPreview)
{
    // The order of the steps below matters. Checks and the first build come before the file
    // dialog, and the File ID is taken only once a name is chosen, so a cancelled dialog uses up
    // no letter.
    TACHFile ach;
    ach.ClientNumber = EditClientNumber->text();
    ach.BankRoutingNo = edBankNo->SelectedField(kRoutingNoField);
    ach.CompanyName = edBankNo->SelectedField(kCompanyNameField);
    ach.CompanyID = edBankNo->SelectedField(kCompanyIDField);
    ach.EntryDescription = edBankNo->SelectedField(kEntryDescriptionField);
    ach.DescriptorLine = edBankNo->SelectedField(kDescriptorLineField) == QLatin1String("Y");
    ach.FileDescriptor = EditFileDescriptor->text();
    ach.Clock = Clock;
    ach.EffectiveDate = DateOf(edEffectiveDate).date();
    if (!ach.EffectiveDate.isValid())
        throw Exception(QStringLiteral("Effective Date Must Be Entered."));
    // Checked and built before a file name is asked for: a refused file
    // leaves nothing behind and takes no File ID.
    QByteArray bytes = ach.Build(*m_dm->GetMainQueryDataset());
    // Told before the check for an empty file, so the user learns why nothing is written when all
    // the payments were left out. Payments 12 and 15 are listed as "12, 15".
    if (!ach.LeftOut.isEmpty()) {
        QStringList numbers;
        for (qint64 n : ach.LeftOut)
            numbers << QString::number(n);
        ShowInformation(QStringLiteral("Payments With A Negative Amount Are Not Sent As Credits And Were Left Out: ") +
                        numbers.join(QStringLiteral(", ")));
    }
    if (bytes.isEmpty())
        return;
    // Starts in the folder remembered from the last export, or in the user's documents folder if
    // none is stored.
    QString folder = SessionRoutines::GetRegString(QStringLiteral("FileSavePath"), QString(), true);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fileName = MailmergeSaveDialog(this, folder, windowTitle());
    if (fileName.isEmpty())
        return;
    // The day's next letter, taken for good: a second file of the day never
    // repeats the first one's header.
    ach.FileIDModifier = m_dm->NextFileIDModifier(ach.FileKey(), (Clock ? *Clock : TClock::System()).Now().date());
    // The first build came before the letter was known, so the file is built again from the same
    // rows to carry it. From here on the letter is spent, even if the file cannot be created.
    bytes = ach.Build(*m_dm->GetMainQueryDataset());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot Create File ") + fileName);
    // A short write counts as a failure. The result is kept so that the file is closed and the
    // folder remembered before the error is raised.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    SessionRoutines::SetRegString(QStringLiteral("FileSavePath"), QFileInfo(fileName).absolutePath(), true);
    if (IsPreview && OpenFile)
        OpenFile(fileName);
    if (!written)
        throw Exception(QStringLiteral("Error Writing File ") + fileName);
}
