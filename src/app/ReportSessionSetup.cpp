/*
 * Hands the logged-in session's data to the reporting code. Fill copies the login, titles and
 * printers as they stand at that moment, and installs callbacks for what is fetched later: headers
 * and footers, unattended mail and the preview's mail. It has to run again after each login, since
 * the copied values do not follow the session by themselves.
 */
#include "app/ReportSessionSetup.h"

#include "app/TSessionVariables.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/login/SmtpKeySettings.h"
#include "foundation/net/SMTPEmail.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TUserEmail.h"
#include "platform/dataset/DataSet.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/dialogs/TfmBatchRep.h"
#include "reporting/preview/TfmBaseRPPPreviewMulti.h"
#include "reporting/reports/TrmBaseReport.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QSettings>

void ReportSessionSetup::Fill()
{
    const TSessionVariables &v = TSessionVariables::Current();
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    TReportSessionValues &s = TReportSessionValues::Current();
    // These are plain copies; PrinterMenuActions keeps the printer fields in step when the user
    // picks others later.
    s.LoginName = v.LoginName;
    s.AliasName = v.AliasName;
    s.RepTitles = {d.Title1, d.Title2, d.Title3, d.Title4, d.Title5};
    s.ReportPrinterName = d.ReportPrinterName;
    s.CheckPrinterName = d.CheckPrinterName;
    s.LabelPrinterName = d.LabelPrinterName;
    s.ReportPrinterIndex = d.ReportPrinterIndex;
    s.CheckPrinterIndex = d.CheckPrinterIndex;
    s.LabelPrinterIndex = d.LabelPrinterIndex;
    // Looked up when a report is made, in the lookups of the session then logged in.
    s.LoadHeaderFooter = [](TrmBaseReport &Report, int HeaderFooterNo, int HeaderFooterType) {
        // The instance is asked for at each call, so the callback holds no pointer to an earlier
        // session's lookups. Without an instance the report's sections are not touched.
        TdmLocalGlobal *global = TdmLocalGlobal::Instance();
        if (!global)
            return;
        TDataSet &row = global->FindHeaderFooter(HeaderFooterNo, HeaderFooterType);
        Report.LoadHeaderFooterSections(row.FindField(QStringLiteral("Header")), row.FindField(QStringLiteral("Footer")),
                                        row.FindField(QStringLiteral("ReportHeader")),
                                        row.FindField(QStringLiteral("ReportFooter")));
    };
    // The factory is called when a sender is needed, so mail settings are read then and not at
    // login.
    TfmBatchRep::UnattendedEmailFactory = CreateUnattendedEmail;
    // The session user's mail: the desktop mail program for review, the
    // user's own mail server for mail that needs none.
    TfmBaseRPPPreviewMulti::EmailSenderFactory = [] { return std::make_unique<TUserEmail>(); };
}

std::unique_ptr<TBaseEmail> ReportSessionSetup::CreateUnattendedEmail()
{
    std::unique_ptr<QSettings> key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("SMTP"));
    // A host of blanks counts as none, and the null result tells the caller that no mail server is
    // set up.
    if (!key || key->value(QStringLiteral("Host")).toString().trimmed().isEmpty())
        return nullptr;
    auto mail = std::make_unique<TSMTPEmail>();
    SmtpKeySettings::Apply(*key, *mail);
    const QString sender = SmtpKeySettings::Sender(*key);
    // With "Sender" empty and "UserName" set to "reports", the sender becomes "reports". It is set
    // after Apply, so this choice is the last one made.
    mail->SetSender(sender.isEmpty() ? key->value(QStringLiteral("UserName")).toString() : sender);
    return mail;
}
