/*
 * Collects the choices for an audit of viewed card numbers or changed checks and prints the
 * result. The constructor builds the controls, FormCreate attaches the data module and fills the
 * login list, PrepareQuery turns the choices into that module's parameters, and ExecuteReport
 * hands the module and the same choices to the report. The module exists only after FormCreate, so
 * PrepareQuery and ExecuteReport must come later. Audit type and sort order travel as list
 * positions, so the order of the entries in those lists carries meaning.
 */
#include "reconciliation/reports/TfmCCAuditDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reconciliation/reports/TDMLocalCCAudit.h"
#include "reconciliation/reports/TrmCCAudit.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

VESKO_REGISTER_REPORT_DIALOG(TfmCCAuditDlg, 179)

namespace
{
constexpr int kClientsOfEitherKind = 6;

QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

TfmCCAuditDlg::TfmCCAuditDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Audits"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // The row advances only in the second addWidget, so a label and its control share one row: the
    // first pair lands in row 0, the next in row 1.
    auto place = [&](QWidget *Label, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(Label, row, 0);
        grid->addWidget(W, row++, 1);
    };
    cbAuditType = new QComboBox(pnMain);
    cbAuditType->addItems({Translated("StrCreditCard", "Credit Card"), Translated("StrCheck", "Check")});
    place(new QLabel(QStringLiteral("Audit Type"), pnMain), cbAuditType, "cbAuditType");
    EditDate1 = new TDateEdit(pnMain);
    EditDate2 = new TDateEdit(pnMain);
    // A blank date leaves that end of the period open: PrepareQuery then sets no parameter for it.
    for (TDateEdit *d : {EditDate1, EditDate2})
        d->SetAllowBlank(true);
    LabelDate = new QLabel(QStringLiteral("Date Viewed"), pnMain);
    place(LabelDate, EditDate1, "EditDate1");
    place(new QLabel(QStringLiteral("To"), pnMain), EditDate2, "EditDate2");
    ButtonClient = new QPushButton(QStringLiteral("Client Name"), pnMain);
    EditClientName = new QLineEdit(pnMain);
    place(ButtonClient, EditClientName, "EditClientName");
    ComboBoxUserName = new QComboBox(pnMain);
    ComboBoxUserName->setEditable(true);
    place(new QLabel(QStringLiteral("Login"), pnMain), ComboBoxUserName, "ComboBoxUserName");
    cbSortBy = new QComboBox(pnMain);
    place(new QLabel(QStringLiteral("Sort By"), pnMain), cbSortBy, "cbSortBy");
    // Connected only now: adding items to cbAuditType moves its index from -1 to 0, and
    // AuditTypeChanged needs cbSortBy and LabelDate to exist.
    connect(cbAuditType, &QComboBox::currentIndexChanged, this, [this] { AuditTypeChanged(); });
    connect(ButtonClient, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            qint64 no = 0;
            TfmProfileQueryDlg::SelectProfile(kClientsOfEitherKind, EditClientName->text(), no);
            // If the selection yields no positive number, the client chosen before stays in force.
            if (no > 0)
                ClientNo = no;
        });
    });
    // textEdited fires for typing but not for text set or cleared by code, which is why Reset has
    // to zero ClientNo itself.
    connect(EditClientName, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (Text.trimmed().isEmpty())
            ClientNo = 0;
    });
    // The index has not changed since the signal was connected, so the sort list and the date
    // label need this first call to be filled.
    AuditTypeChanged();
    Created();
}

TfmCCAuditDlg::~TfmCCAuditDlg()
{
    // The module dies with m_dm before the base class destructor runs, so the inherited pointer is
    // cleared first and cannot dangle there.
    LocalReportDM = nullptr;
}

void TfmCCAuditDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCCAudit>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // Every login of the agency, as the change log stores it.
    {
        auto users = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(TDMAppServerClient::ProcessConnection());
        // A run of line breaks counts as one separator, so "anna\r\nbob" gives ANNA and BOB.
        // PrepareQuery puts the login in upper case too, so a typed name and a picked one are sent
        // alike.
        QStringList names;
        for (const QString &name : users->GetUserList(true).split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                                  Qt::SkipEmptyParts))
            names << name.trimmed().toUpper();
        ComboBoxUserName->clear();
        ComboBoxUserName->addItems(names);
    }
    // Must follow the filling of the login list: adding items puts the first name into the combo,
    // and Reset empties that text again so that no login is preselected.
    Reset(true);
}

void TfmCCAuditDlg::AuditTypeChanged()
{
    // An index of -1, nothing selected, counts as the card audit.
    const bool card = cbAuditType->currentIndex() <= 0;
    // Read before clear(), which sets the index to -1. The two lists match position by position,
    // so a sort by "CC Number" (3) becomes one by "Payment Number" (3) when the type changes; on
    // the first call -1 turns into 0.
    const int at = cbSortBy->currentIndex();
    cbSortBy->clear();
    if (card)
        cbSortBy->addItems({QStringLiteral("Date Viewed"), QStringLiteral("Client Name"), QStringLiteral("Login"),
                            QStringLiteral("CC Number")});
    else
        cbSortBy->addItems({QStringLiteral("Date Changed"), QStringLiteral("Client Name"), QStringLiteral("Login"),
                            QStringLiteral("Payment Number")});
    cbSortBy->setCurrentIndex(at < 0 ? 0 : at);
    LabelDate->setText(card ? QStringLiteral("Date Viewed") : QStringLiteral("Date Changed"));
}

void TfmCCAuditDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    EditDate1->setText(QString());
    EditDate2->setText(QString());
    EditClientName->clear();
    ClientNo = 0;
    ComboBoxUserName->setEditText(QString());
}

void TfmCCAuditDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // 0 is the card audit and 1 the check audit, as the entries were added in the constructor.
    p.ParamByName(QStringLiteral("AuditType")).SetAsInteger(cbAuditType->currentIndex());
    // For 3 March to 5 March the bounds become 3 March 00:00 and 6 March 00:00, so every time on 5
    // March lies below the upper one.
    if (!EditDate1->text().trimmed().isEmpty())
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(EditDate1->Value().startOfDay());
    // The whole of the last day.
    if (!EditDate2->text().trimmed().isEmpty())
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(EditDate2->Value().addDays(1).startOfDay());
    // Both conditions count: a number from an earlier choice is not used once the name field is
    // blank.
    if (ClientNo > 0 && !EditClientName->text().trimmed().isEmpty())
        p.ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(ClientNo);
    // Set even when empty, unlike the dates and the client. The combo is editable, so the text may
    // be a login that is not in the list.
    p.ParamByName(QStringLiteral("UserName")).SetAsString(ComboBoxUserName->currentText().trimmed().toUpper());
    p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(cbSortBy->currentIndex());
}

void TfmCCAuditDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the name looked up here must stay registered for TrmCCAudit or a
    // class derived from it.
    auto &report = static_cast<TrmCCAudit &>(CreateReport(TReportClass::Find(QStringLiteral("TrmCCAudit")), IsPreview));
    report.DMLocalCCAudit = m_dm.get();
    report.ReportTitle = windowTitle();
    if (!EditDate1->text().trimmed().isEmpty())
        report.FromDate = EditDate1->Value().startOfDay();
    // This is the last day as entered, without the extra day that PrepareQuery adds for the
    // query's upper bound.
    if (!EditDate2->text().trimmed().isEmpty())
        report.ToDate = EditDate2->Value().startOfDay();
    report.AuditType = cbAuditType->currentIndex();
    PrintReport(IsPreview);
}
