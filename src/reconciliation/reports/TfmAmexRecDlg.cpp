/*
 * Collects a card statement file and a few choices, sends them to the server for matching and
 * prints or exports the result. Validate checks the user's permission and the file, PrepareQuery
 * reads the file here and passes its text along as a parameter, and ExecuteReport chooses between
 * report and mail merge. The combo boxes are read by item index, so the order of their entries is
 * part of the logic. The file name is trimmed wherever it is used, so the checked, sent and
 * printed names agree.
 */
#include "reconciliation/reports/TfmAmexRecDlg.h"

#include "controls/ControlErrors.h"
#include "foundation/files/TextFile.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionPermissions.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TDMLocalCCFileReconciliation.h"
#include "reconciliation/reports/TrmCCFileReconciliation.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

VESKO_REGISTER_REPORT_DIALOG(TfmAmexRecDlg, 89)

std::function<QString(QWidget *Parent)> TfmAmexRecDlg::OpenDialog = [](QWidget *Parent) {
    // Cancelling the dialog gives an empty string, which ButtonFileClick takes as no change.
    return QFileDialog::getOpenFileName(Parent, QString(), QString(), QStringLiteral("All Files (*.*)"));
};

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

TfmAmexRecDlg::TfmAmexRecDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Client Credit Card Reconciliation"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // The buddy link is what makes the "&" in the Format caption work: its shortcut key moves the
    // focus to the edit beside the label.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
    };
    // The index goes to the server as CCType, so the sixth entry is sent as 5. Inserting or
    // sorting entries would make the server read files with the wrong layout.
    ComboBoxCCType = new QComboBox(pnMain);
    // The item index is the statement layout the server reads.
    ComboBoxCCType->addItems({QStringLiteral("AA UATP"), QStringLiteral("American Express Disk"),
                              QStringLiteral("American Express File"), QStringLiteral("Diner's Club 14-Digit"),
                              QStringLiteral("DL UATP"), QStringLiteral("Visa"), QStringLiteral("Diner's Club 16-Digit"),
                              QStringLiteral("American Express KR-1022"), QStringLiteral("Mastercard")});
    place(QStringLiteral("Credit Card Type"), ComboBoxCCType, "ComboBoxCCType");
    ComboBoxIncItems = new QComboBox(pnMain);
    ComboBoxIncItems->addItems({QStringLiteral("All"), QStringLiteral("Exceptions Only"), QStringLiteral("Valid Only")});
    ComboBoxIncItems->setCurrentIndex(1);
    place(QStringLiteral("Included Items"), ComboBoxIncItems, "ComboBoxIncItems");
    EditSubTitle = new QLineEdit(pnMain);
    place(QStringLiteral("Report SubTitle"), EditSubTitle, "EditSubTitle");
    // Left empty here because Reset fills it with translated texts.
    ComboFormat = new QComboBox(pnMain);
    place(QStringLiteral("&Format"), ComboFormat, "ComboFormat");
    ButtonFile = new QPushButton(QStringLiteral("C/C Filename"), pnMain);
    ButtonFile->setObjectName(QStringLiteral("ButtonFile"));
    EditFileName = new QLineEdit(pnMain);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    grid->addWidget(ButtonFile, row, 0);
    grid->addWidget(EditFileName, row++, 1);
    connect(ButtonFile, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { ButtonFileClick(); }); });
    pnMain->setMinimumSize(380, 200);
    Created();
}

TfmAmexRecDlg::~TfmAmexRecDlg()
{
    // Cleared while m_dm still exists, since the base class destructor runs after m_dm has been
    // destroyed.
    LocalReportDM = nullptr;
}

void TfmAmexRecDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCCFileReconciliation>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmAmexRecDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    EditFileName->clear();
    ComboBoxCCType->setCurrentIndex(1);
    ComboFormat->clear();
    // ExecuteReport tells the two apart by index, 0 for the report and 1 for the mail merge, so
    // the texts may be translated but not reordered.
    ComboFormat->addItems({Translated("StrReport", "Report"), Translated("StrMailMerge", "Mail Merge")});
    ComboFormat->setCurrentIndex(0);
}

bool TfmAmexRecDlg::Validate()
{
    // The permission is checked before the file and raises an error, whereas a missing file only
    // shows a message and returns false so that the user can correct the name.
    if (!TSessionPermissions::Read(TDMAppServerClient::ProcessConnection()).EnableViewFullCCNo)
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    const QString file = EditFileName->text().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ControlErrors::ShowMessage(this, QStringLiteral("Specified CC File Not Found."));
        return false;
    }
    return TfmBaseReportDlg::Validate();
}

void TfmAmexRecDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    const QString file = EditFileName->text().trimmed();
    p.ParamByName(QStringLiteral("CCType")).SetAsInteger(ComboBoxCCType->currentIndex());
    p.ParamByName(QStringLiteral("IncItems")).SetAsInteger(ComboBoxIncItems->currentIndex());
    p.ParamByName(QStringLiteral("CCFileName")).SetAsString(file);
    // Windows-1252 with NUL bytes dropped, as the card companies write them.
    std::unique_ptr<TTextFile> text = TTextFile::Open(file);
    // The server gets the file's content as well as its name, so the file needs to be readable
    // only on this machine.
    QStringList lines;
    QString line;
    while (text->ReadStr(line))
        lines << line;
    text->Close();
    // Line ends are made uniform whatever the file used, with none after the last line: the lines
    // A and B are sent as A, CR LF, B.
    p.ParamByName(QStringLiteral("CCFileData")).SetAsString(lines.join(QStringLiteral("\r\n")));
}

// A typed subtitle takes the subtitle line and pushes the file details into the title. For card
// type X, file c.txt and "All", typing "March" gives "X Reconciliation Report (c.txt, All)" over
// "March". With nothing typed it is "X Reconciliation Report" over "(X, c.txt, All)".
void TfmAmexRecDlg::Titles(QString &Title, QString &SubTitle) const
{
    const QString cardType = ComboBoxCCType->currentText();
    const QString fileName = QFileInfo(EditFileName->text().trimmed()).fileName();
    const QString included = ComboBoxIncItems->currentText();
    const QString entered = EditSubTitle->text().trimmed();
    Title = cardType + QStringLiteral(" Reconciliation Report");
    if (!entered.isEmpty()) {
        Title += QStringLiteral(" (") + fileName + QStringLiteral(", ") + included + QLatin1Char(')');
        SubTitle = entered;
    } else {
        SubTitle = QLatin1Char('(') + cardType + QStringLiteral(", ") + fileName + QStringLiteral(", ") + included +
                   QLatin1Char(')');
    }
}

void TfmAmexRecDlg::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the name looked up must stay registered to this very report class.
    auto &report = static_cast<TrmCCFileReconciliation &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmCCFileReconciliation")), IsPreview));
    report.DMLocalCCFileReconciliation = m_dm.get();
    // The columns need the width of a landscape page.
    report.Orientation = TPrinterOrientation::poLandscape;
    // Fills both headings through references, so it must come before PrintReport.
    Titles(report.ReportTitle, report.ReportSubTitle);
    PrintReport(IsPreview);
}

bool TfmAmexRecDlg::OkToBatch(QString &Msg)
{
    // Batch running is always refused, and the message is emptied so that no earlier text is taken
    // for the reason.
    Msg.clear();
    return false;
}

void TfmAmexRecDlg::ButtonFileClick()
{
    // OpenDialog is a replaceable static function; if it is unset or returns nothing, the name
    // already entered stays.
    const QString file = OpenDialog ? OpenDialog(this) : QString();
    if (!file.isEmpty())
        EditFileName->setText(file);
}
