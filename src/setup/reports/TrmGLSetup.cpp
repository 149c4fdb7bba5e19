/*
 * Lays out a landscape report of up to three tables over the datasets of one DMLocalGLSetup.
 * DefineTables does the work: small local helpers add a titled table, a number and name column
 * pair, or a text column, and the three tables are then built from them. DMLocalGLSetup has to be
 * set before DefineTables runs; while it is null, only what the base class defines is there.
 */
#include "setup/reports/TrmGLSetup.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportTable.h"
#include "setup/client/TDMLocalGLSetup.h"

TrmGLSetup::TrmGLSetup(bool ForPrinting) : TrmBaseKDVReport(ForPrinting)
{
    Orientation = TPrinterOrientation::poLandscape;
}

void TrmGLSetup::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalGLSetup)
        return;
    // The title is copied into the hook because the hook outlives this call. Rows is held by
    // reference, so the dataset must still exist when the table prints. First() rewinds it,
    // wherever its cursor was left.
    auto table = [this](const char *Name, TClientDataSet &Rows, const char *Title) -> TReportTable & {
        TReportTable &t = AddTable(QString::fromLatin1(Name), &Rows);
        t.PrintHeader = 2;
        const QString title = QString::fromLatin1(Title);
        t.OnBeforePrintTable = [this, &Rows, title](TReportTable &) {
            Rows.First();
            NewLine(1);
            PrintTextLeft(title, TFontStyle::fsBold, 0, 4);
            NewLine(1);
        };
        return t;
    };
    // The number (blank for none or 0) and the account's name under Heading.
    auto account = [](TReportTable &T, const QString &NoField, const QString &NameField, const char *Heading) {
        TReportTableColumn &no = T.AddIntegerColumn(NoField, QString(), 0.5);
        no.BlankZero = true;
        no.BlankNull = true;
        T.AddColumn(NameField, QString::fromLatin1(Heading), 2, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                    false, ftString, false);
    };
    auto text = [](TReportTable &T, const char *Field, const char *Heading, double Width) {
        T.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };

    TReportTable &tt = table("TravelType", DMLocalGLSetup->GLSetupByTTCDS(), "G/L Accounts By Travel Type");
    text(tt, "TravelType", "Travel Type", 1);
    const char *const ttHeadings[] = {"Sales", "Cost Of Sales", "Commission", "Overrides"};
    // Pair 1 prints GLNo1 and GLName1 under "Sales", pair 4 prints GLNo4 and GLName4 under
    // "Overrides". The loop bound must match the number of headings.
    for (int pair = 1; pair <= 4; ++pair)
        account(tt, QStringLiteral("GLNo%1").arg(pair), QStringLiteral("GLName%1").arg(pair), ttHeadings[pair - 1]);

    TReportTable &bank = table("Bank", DMLocalGLSetup->GLSetupByBankCDS(), "G/L Setup By Bank Account");
    bank.AddColumn(QStringLiteral("BankNo"), QStringLiteral("Bank"), 1, {}, TTableColumnJustification::tcjLeft, false,
                   0.1, false, ftInteger, false);
    text(bank, "Remarks", "Remarks", 2);
    account(bank, QStringLiteral("GLNo1"), QStringLiteral("GLName1"), "Primary G/L");
    account(bank, QStringLiteral("GLNo2"), QStringLiteral("GLName2"), "Conversion G/L");

    TReportTable &misc = table("Misc", DMLocalGLSetup->GLSetupMiscCDS(), "Misc G/L Accounts");
    text(misc, "SetupName", "Category", 2);
    // Not built with the account helper, since here the number column has a heading of its own.
    TReportTableColumn &no = misc.AddIntegerColumn(QStringLiteral("GL_LinkNo"), QStringLiteral("G/L No"), 0.5);
    no.BlankZero = true;
    no.BlankNull = true;
    text(misc, "GLName", "G/L Name", 2);
}
