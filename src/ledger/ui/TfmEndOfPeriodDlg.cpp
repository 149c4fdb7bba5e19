/*
 * Takes one closing from checked dates to a saved journal entry. The Generate handler validates
 * the fields, asks about documents older than the period, moves the end-of-period date, runs the
 * remote query and hands its lines to the entry dialog. The moved date stands only if that dialog
 * is accepted; a cancel, an empty result or an error resets it. A pseudo run goes the same way but
 * leaves the date alone and skips the question about older documents. The closed date is shared
 * through TSessionValues, so it is invalidated after each change before it is read again.
 */
#include "ledger/ui/TfmEndOfPeriodDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TfmReportProcessingDlg.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "ledger/client/TDMLocalEndOfPeriod.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/Exception.h"
#include "setup/client/LoginSettings.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "controls/TShellActions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

TfmEndOfPeriodDlg::TfmEndOfPeriodDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TfmBaseKDVDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmEndOfPeriodDlg"));
    setWindowTitle(QStringLiteral("End Of Period"));
    auto *grid = new QGridLayout(this);
    LabelFromDate = new QLabel(QStringLiteral("From"), this);
    LabelFromDate->setObjectName(QStringLiteral("LabelFromDate"));
    FromDate = new TDateEdit(this);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    LabelToDate = new QLabel(QStringLiteral("To"), this);
    LabelToDate->setObjectName(QStringLiteral("LabelToDate"));
    ToDate = new TDateEdit(this);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    PseudoCheckBox = new QCheckBox(QStringLiteral("Pseudo EOP"), this);
    PseudoCheckBox->setObjectName(QStringLiteral("PseudoCheckBox"));
    ButtonGenerateEOP = new QPushButton(QStringLiteral("Generate"), this);
    ButtonGenerateEOP->setObjectName(QStringLiteral("ButtonGenerateEOP"));
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    grid->addWidget(LabelFromDate, 0, 0);
    grid->addWidget(FromDate, 0, 1);
    grid->addWidget(LabelToDate, 1, 0);
    grid->addWidget(ToDate, 1, 1);
    grid->addWidget(PseudoCheckBox, 2, 1);
    grid->addWidget(ButtonGenerateEOP, 3, 0);
    grid->addWidget(ButtonCancel, 3, 1);
    // clicked comes from the user alone, so the setChecked call in FormCreate does not run the
    // handler.
    connect(PseudoCheckBox, &QCheckBox::clicked, this, &TfmEndOfPeriodDlg::PseudoCheckBoxClick);
    connect(ButtonGenerateEOP, &QPushButton::clicked, this, &TfmEndOfPeriodDlg::ButtonGenerateEOPClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TfmEndOfPeriodDlg::ButtonCancelClick);
    ShowJEDlg = [](TfmJEDlg &D) { return D.exec(); };
    Inform = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    Ask = [this](const QString &Text) {
        return QMessageBox::question(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // FormCreate fills the widgets built above, so this call has to stay last.
    Created();
}

QDate TfmEndOfPeriodDlg::EOPDate()
{
    TSessionValues::Current().InvalidateEOPDate();
    return TSessionValues::Current().GetEOPDate();
}

// From is fixed once a period has been closed, because the next one must join it without a gap:
// closed on 31 March, it stays at 1 April. A pseudo run may start anywhere.
void TfmEndOfPeriodDlg::EnableFromDate()
{
    const bool free = PseudoCheckBox->isChecked() || !TSessionValues::Current().GetEOPDate().isValid();
    FromDate->setEnabled(free);
    LabelFromDate->setEnabled(free);
}

void TfmEndOfPeriodDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
    PseudoCheckBox->setChecked(false);
    // EOPDate comes before EnableFromDate, which reads the session's value without invalidating it
    // first.
    const QDate closed = EOPDate();
    EnableFromDate();
    if (closed.isValid())
        FromDate->SetValue(closed.addDays(1));
    else
        FromDate->SetValue(FirstPeriodStart());
    ToDate->SetValue(QDate::currentDate());
}

QDate TfmEndOfPeriodDlg::FirstPeriodStart()
{
    // The first period starts with the earliest document, so that none is left
    // before it; without any, with the month.
    const QDate today = QDate::currentDate();
    QStringList documents;
    // Tomorrow is the bound because only documents before it are returned, so today's still count.
    // If the call fails the list stays empty and the month's first day is used.
    ControlErrors::Run(this, [&] {
        documents = TDMBaseLocalDatasnap::Create<TDMLocalEndOfPeriod>(m_connection)->UnclosedDocuments(today.addDays(1));
    });
    // Each entry is tab-separated with its ISO date first, and the first entry is taken as the
    // oldest. A date that does not parse also falls back to the month, so 17 May gives 1 May.
    const QDate earliest = documents.isEmpty() ? QDate()
                                               : QDate::fromString(documents.first().section(u'\t', 0, 0), Qt::ISODate);
    return earliest.isValid() ? earliest : QDate(today.year(), today.month(), 1);
}

// From is both input and output: it changes only on Yes, together with the date field, so that the
// run and the screen agree.
bool TfmEndOfPeriodDlg::IncludeEarlierDocuments(TDMLocalEndOfPeriod &DM, QDate &From)
{
    const QStringList documents = DM.UnclosedDocuments(From);
    if (documents.isEmpty())
        return true;
    // At most ten documents are spelled out; 13 give ten lines and "and 3 more".
    QStringList named;
    for (const QString &d : documents.mid(0, 10))
        named << QStringLiteral("%1 %2 of %3")
                     .arg(d.section(u'\t', 1, 1), d.section(u'\t', 2, 2),
                          SessionRoutines::DateToText(QDate::fromString(d.section(u'\t', 0, 0), Qt::ISODate)));
    if (documents.size() > named.size())
        named << QStringLiteral("and %1 more").arg(documents.size() - named.size());
    const QDate earliest = QDate::fromString(documents.first().section(u'\t', 0, 0), Qt::ISODate);
    // The arg call with three texts fills %2, %3 and %4 in one pass, so a percent sign within a
    // document's text is not taken for a place marker.
    const QString text =
        QStringLiteral("%1 document(s) dated before %2 are in no closed period and would never reach the ledger:\n\n"
                       "%3\n\nStart this period on %4 to include them?")
            .arg(documents.size())
            .arg(SessionRoutines::DateToText(From), named.join(u'\n'), SessionRoutines::DateToText(earliest));
    if (!Ask(text))
        return false;
    From = earliest;
    FromDate->SetValue(earliest);
    return true;
}

void TfmEndOfPeriodDlg::PseudoCheckBoxClick()
{
    EnableFromDate();
    // Ticking the box keeps the date and merely frees it; unticking discards what was typed and
    // returns to the day after the closed period.
    if (!PseudoCheckBox->isChecked()) {
        const QDate closed = TSessionValues::Current().GetEOPDate();
        FromDate->SetValue(closed.isValid() ? closed.addDays(1) : FirstPeriodStart());
    }
}

// Failures leave through ValidateError as exceptions, which is why the caller ignores the result.
// Equal dates pass and make a period of one day.
bool TfmEndOfPeriodDlg::Validate()
{
    const int level = TfmJEDlg::Session().GLPermissionLevel;
    if (level == 0 || level == 3)
        ValidateError(QStringLiteral("You Do Not Have Permission To Create Journal Entries."));
    if (FromDate->text().trimmed().isEmpty() || ToDate->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Both From And To Dates Must Be Specified"), FromDate);
    if (ToDate->Value() < FromDate->Value())
        ValidateError(QStringLiteral("From Date Must Be Before To Date"), ToDate);
    return true;
}

void TfmEndOfPeriodDlg::ButtonGenerateEOPClick()
{
    try {
        Validate();
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
        return;
    }
    const bool pseudo = PseudoCheckBox->isChecked();
    QDate from = FromDate->Value();
    const QDate to = ToDate->Value();
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalEndOfPeriod>(m_connection);
    // Closing a period past documents of no period would leave them out of
    // the ledger for good: they are named and the user chooses.
    if (!pseudo) {
        // Stays false if the call fails, so an error and a No both end here, before the button is
        // disabled or the date moved.
        bool go = false;
        if (!ControlErrors::Run(this, [&] { go = IncludeEarlierDocuments(*dm, from); }) || !go)
            return;
    }
    ButtonGenerateEOP->setEnabled(false);
    // A run that does not end in a saved entry puts the date back.
    bool moved = false;
    // Clears moved first, so a second call does nothing. A failing reset is shown, not thrown,
    // because this also runs inside the catch block below.
    auto putBack = [&] {
        if (!moved)
            return;
        moved = false;
        try {
            dm->ResetEOPDate();
        } catch (const std::exception &e) {
            ControlErrors::Show(this, e);
        }
        TSessionValues::Current().InvalidateEOPDate();
    };
    try {
        if (!pseudo) {
            // Set before the call: if the update fails halfway, the date is still reset.
            moved = true;
            dm->UpdateEOPDate(QDateTime(to, QTime(0, 0)));
        }
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime(0, 0)));
        dm->GetParams().ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime(0, 0)));
        dm->GetParams().ParamByName(QStringLiteral("PseudoEOP")).SetAsBoolean(pseudo);
        TfmReportProcessingDlg::RunRemoteQueryThread(nullptr, windowTitle(), QString(), this, dm.get(), false);
        TClientDataSet &lines = *dm->MainQueryDataset();
        // Thrown rather than returned, so the catch block resets the date and enables the button.
        if (lines.RecordCount() == 0)
            throw Exception(QStringLiteral("No End-Of-Period Information Available."));
        TfmJEDlg je(this, m_connection, true);
        je.GenerateEOP(from, to, pseudo, lines);
        if (ShowJEDlg(je) == QDialog::Accepted) {
            if (pseudo) {
                Inform(QStringLiteral("Make Sure That You Void This Pseudo-EOP Entry Before Running Another End Of "
                                      "Period."));
            } else {
                // The entry is saved from here on, so an error while reloading the settings must
                // not reopen the period.
                moved = false;
                // The program-wide settings follow the closed period.
                LoginSettings::LoadGlobalSettings(false, false);
                // Closing up to 30 April leaves both fields on 1 May, ready for the next period,
                // with From locked again.
                const QDate closed = EOPDate();
                FromDate->SetValue(closed.isValid() ? closed.addDays(1) : to.addDays(1));
                ToDate->SetValue(FromDate->Value());
                FromDate->setEnabled(false);
                LabelFromDate->setEnabled(false);
            }
        } else {
            putBack();
        }
    } catch (const std::exception &e) {
        // The date is reset before the message appears, so it does not stay moved while the user
        // reads.
        putBack();
        ButtonGenerateEOP->setEnabled(true);
        ControlErrors::Show(this, e);
        return;
    }
    ButtonGenerateEOP->setEnabled(true);
}

void TfmEndOfPeriodDlg::ButtonCancelClick()
{
    close();
}

// Not modal: it frees itself when closed.
VESKO_REGISTER_SHELL_ACTION(TfmEndOfPeriodDlg, QStringLiteral("TfmEndOfPeriodDlg"), [](QWidget *Owner, const QVariantMap &) {
    // Created on the heap because show() returns at once, while the window is still open.
    auto *dlg = new TfmEndOfPeriodDlg(Owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
})
