/*
 * Collects a vendor group, a settlement number, a sort choice and a date range, and runs the TAFP
 * report on them. FormCreate creates the data module and sets the starting values, PrepareQuery
 * writes the controls into the module's parameters, and ExecuteReport passes the module and the
 * heading data to the report. Blank dates are treated differently on the two paths: the query gets
 * wide fixed limits, the report gets the dates as entered.
 */
#include "salesreports/reports/TfmTAFPDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/ReportDateEdits.h"
#include "salesreports/reports/TDMLocalTAFP.h"
#include "salesreports/reports/TrmTAFP.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

VESKO_REGISTER_REPORT_DIALOG(TfmTAFPDlg, 65)

namespace
{
using Translate::Word;

} // namespace

TfmTAFPDlg::TfmTAFPDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("TAFP"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
    };
    EditVendorGroup = new QLineEdit(pnMain);
    // Upper-cases while the user types. setText moves the cursor to the end, so the position is
    // saved and put back: typing b into AC after the A leaves the cursor at 2, not 3. textEdited
    // is not emitted by setText, so the handler does not call itself.
    connect(EditVendorGroup, &QLineEdit::textEdited, EditVendorGroup, [this](const QString &Text) {
        const int at = EditVendorGroup->cursorPosition();
        EditVendorGroup->setText(Text.toUpper());
        EditVendorGroup->setCursorPosition(at);
    });
    place(QStringLiteral("Vendor Group"), EditVendorGroup, "EditVendorGroup");
    ComboARCNo = new TQLXComboARCNo(pnMain);
    ComboARCNo->SetAllowBlank(false);
    place(Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRARC% No")), ComboARCNo, "ComboARCNo");
    ComboSortBy = new QComboBox(pnMain);
    // Yes is index 0 and No is index 1, and that index is sent as SortBy, so 0 means sorting by
    // vendor name.
    ComboSortBy->addItems({Word("StrYes", "Yes"), Word("StrNo", "No")});
    place(QStringLiteral("Sort By Vendor Name"), ComboSortBy, "ComboSortBy");
    // The tuples hold the addresses of the member pointers, so each pass stores its new edit in
    // DateEdit1 or DateEdit2.
    for (auto [edit, caption, name] : {std::tuple{&DateEdit1, "From", "DateEdit1"}, std::tuple{&DateEdit2, "To", "DateEdit2"}}) {
        *edit = new TDateEdit(pnMain);
        (*edit)->SetAllowBlank(true);
        place(QString::fromLatin1(caption), *edit, name);
    }
    Created();
}

// Clears the base's borrowed pointer before m_dm deletes the module, since the base destructor
// runs after that.
TfmTAFPDlg::~TfmTAFPDlg()
{
    LocalReportDM = nullptr;
}

void TfmTAFPDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalTAFP>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

// The base goes first here, so the values below win over anything it sets.
void TfmTAFPDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    if (ComboARCNo->count() > 0)
        ComboARCNo->setCurrentIndex(0);
    ComboSortBy->setCurrentIndex(1);
    DateEdit1->setText(QString());
    DateEdit2->setText(QString());
    EditVendorGroup->setText(QStringLiteral("TAFP"));
}

void TfmTAFPDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    const QDateTime from = ReportDayOf(DateEdit1), to = ReportDayOf(DateEdit2);
    // A day that is not valid is replaced by a far limit, so the query gets both ends of the range
    // even when a date is blank.
    param("FromDate").SetAsDateTime(from.isValid() ? from : QDate(1899, 12, 30).startOfDay());
    param("ToDate").SetAsDateTime(to.isValid() ? to : QDate(9999, 12, 31).startOfDay());
    // Upper-cased again because text placed by setText does not pass through the typing handler.
    param("VendorGroup").SetAsString(EditVendorGroup->text().trimmed().toUpper());
    // Eight digits, at most 99999999, fit in an int.
    param("ARCNo").SetAsInteger(int(ComboARCNo->ARCNo()));
    param("SortBy").SetAsInteger(ComboSortBy->currentIndex());
}

// Pads to eight digits and cuts them into groups of 2, 5 and 1: number 5 becomes 00000005 and
// prints as 00 00000-5.
QString TfmTAFPDlg::Title(qint64 ARCNo)
{
    const QString padded = Misc::ZeroPad(QString::number(ARCNo), 8);
    return QStringLiteral("TAFP Report ") + Word("StrARC", "ARC") + QStringLiteral(" #") + padded.left(2) +
           QLatin1Char(' ') + padded.mid(2, 5) + QLatin1Char('-') + padded.mid(7, 1);
}

void TfmTAFPDlg::ExecuteReport(bool IsPreview)
{
    auto &report = static_cast<TrmTAFP &>(CreateReport(TReportClass::Find(QStringLiteral("TrmTAFP")), IsPreview));
    report.DMLocalTAFP = m_dm.get();
    report.Name.clear();
    report.Addr.clear();
    report.CityStZip.clear();
    const qint64 arc = ComboARCNo->ARCNo();
    report.ARCNo = Misc::ZeroPad(QString::number(arc), 8);
    report.ReportTitle = Title(arc);
    // Unlike the query parameters, these stay invalid when no date was entered, so the report can
    // tell an open end from a real date.
    report.FromDate = ReportDayOf(DateEdit1);
    report.ToDate = ReportDayOf(DateEdit2);
    PrintReport(IsPreview);
}
