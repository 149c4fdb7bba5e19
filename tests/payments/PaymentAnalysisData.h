/*
 * Builds a small fixed set of payments and turns it into a checked report. FillPaymentAnalysisData
 * writes its rows only through the Exec callback, so the caller decides which database receives
 * them. PaymentAnalysisReportRows supplies the test's columns and rows, and
 * PaymentAnalysisReportDiff takes a dialog through query and printing. The rows refer to each
 * other by key and their amounts must add up, so a change to one value can call for changes in
 * others and in the golden files.
 */
#pragma once
// The payments of the payment analysis tests: agency 641 with payees, entries,
// invoices and payments 6401-6405 (one paid by card), agency 642 with one
// payment numbered like the first. The agencies themselves are the caller's.
// Its report is checked against the same golden files in-process and through
// the application server.

#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "payments/reports/TfmPaymentAnalysisDlg.h"
#include "payments/reports/TrmPaymentAnalysis.h"
#include "support/GoldenFile.h"
#include "support/TestDatabases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QtTest>

#include "EntryLinesData.h"

#include <functional>

inline constexpr int kPaymentAnalysisAgency = 641;
inline constexpr int kPaymentAnalysisOtherAgency = 642;
// Payment 3 shows this number masked as 41-XXXX-1111. The masked text is written out by hand
// below, so the two have to be changed together.
inline constexpr const char *kPaymentAnalysisCard = "4111111111111111";

// Cipher: the card number ciphered under agency 641's key.
inline void FillPaymentAnalysisData(const std::function<void(const QString &, const QVariantMap &)> &Exec,
                                    const QVariant &Cipher)
{
    auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { Exec(Sql, P); };
    // Keys are 6400 + No, giving 6401 to 6404. Profile 4 repeats the name and type of profile 1 in
    // the other agency, so the name alone does not tell them apart.
    const struct {
        int No, Agency;
        const char *Type, *Name;
    } profiles[] = {{1, kPaymentAnalysisAgency, "C", "Adams Corp"},
                    {2, kPaymentAnalysisAgency, "I", "Baker"},
                    {3, kPaymentAnalysisAgency, "V", "Air Vendor"},
                    {4, kPaymentAnalysisOtherAgency, "C", "Adams Corp"}};
    for (const auto &p : profiles)
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, "
                            "ProfileType_LinkCode, Name) values (:P, "
                            ":A, :T, :N)"),
             {{"P", 6400 + p.No},
              {"A", p.Agency},
              {"T", QString::fromLatin1(p.Type)},
              {"N", QString::fromLatin1(p.Name)}});
    // Both agencies get accounts 1000 and 4000, so an account is identified only by number and
    // agency together; a join on GLNo alone would match twice.
    for (int a : {kPaymentAnalysisAgency, kPaymentAnalysisOtherAgency}) {
        exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values "
                            "(1000, :A, 'Cash')"),
             {{"A", a}});
        exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values "
                            "(4000, :A, 'Sales')"),
             {{"A", a}});
    }
    // Entries: 1 for payment 1, 2 for payment 2 (its cash in branch 2), 3 for
    // payment 3.
    for (int j : {1, 2, 3})
        exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, "
                            "JEType_LinkNo, CreationDate, PostedByBranch) "
                            "values (:J, :A, 1, :D, 'N')"),
             {{"J", 64000 + j}, {"A", kPaymentAnalysisAgency}, {"D", QDate(2026, 6, j)}});
    InsertEntryLines(Exec, kPaymentAnalysisAgency, 64000,
                     {{1, 1, 1000, 1, 10000, 0},
                      {1, 2, 4000, 1, 0, 10000},
                      {2, 1, 1000, 2, 5000, 0},
                      {2, 2, 4000, 1, 0, 5000},
                      {3, 1, 1000, 1, 3000, 0},
                      {3, 2, 4000, 1, 0, 3000}});
    exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, "
                        "InvoiceNumber, Client_LinkNo, "
                        "InvoiceType_LinkCode, Remarks) values (6410, :A, 10, "
                        "6401, 'S', 'Sale ten')"),
         {{"A", kPaymentAnalysisAgency}});
    // The one invoice of type 'V'; payment 2 is applied to it.
    exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, "
                        "InvoiceNumber, Client_LinkNo, "
                        "InvoiceType_LinkCode, Remarks) values (6420, :A, 20, "
                        "6401, 'V', 'Voucher twenty')"),
         {{"A", kPaymentAnalysisAgency}});
    // The ticket number, passenger and itinerary of this booking are among the texts looked for in
    // the printed report.
    exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, "
                        "Invoice_LinkNo, PassengerName, Itinerary, "
                        "StartingTicketNo, ConfirmNo) values (6411, :A, 6410, "
                        "'SMITH/JOHN', 'JFK-LAX', "
                        "'0011234567', 'CONF1')"),
         {{"A", kPaymentAnalysisAgency}});
    // Has an empty ticket number and only a ConfirmNo, unlike the booking above.
    exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, "
                        "Invoice_LinkNo, PassengerName, Itinerary, "
                        "StartingTicketNo, ConfirmNo) values (6412, :A, 6410, "
                        "'SMITH/JANE', 'HOTEL NYC', '', "
                        "'HOTEL22')"),
         {{"A", kPaymentAnalysisAgency}});
    // Unapplied is the part of Amount not covered by the details below: payment 1 has 10000 - 6000
    // = 4000. Payment 5 is voided and wholly unapplied. JE 0 means no entry. Row 9 repeats the
    // amount, date and remark of payment 1 in the other agency, so a query that ignored the agency
    // would pick up a second "First payment".
    const struct {
        int No, Agency, Profile, Type, Method, Day;
        qint64 Amount, Unapplied;
        int JE;
        const char *Check, *Voided, *Remarks;
        bool Card;
    } pays[] = {{1, kPaymentAnalysisAgency, 1, 1, 1, 1, 10000, 4000, 1, "", "N", "First payment", false},
                {2, kPaymentAnalysisAgency, 1, 1, 2, 2, 5000, 0, 2, "1234", "N", "Voucher paid", false},
                {3, kPaymentAnalysisAgency, 2, 1, 3, 3, 3000, 0, 3, "41-XXXX-1111", "N", "Card payment", true},
                {4, kPaymentAnalysisAgency, 3, 2, 2, 4, -2000, 0, 0, "", "N", "Hotel paid", false},
                {5, kPaymentAnalysisAgency, 1, 1, 1, 5, 1000, 1000, 0, "", "Y", "Voided one", false},
                {9, kPaymentAnalysisOtherAgency, 4, 1, 1, 1, 10000, 4000, 0, "", "N", "First payment", false}};
    // Amount and EquivAmount are both bound to :Amt, so they are equal in each payment. Absent
    // entries and ciphers are bound as typed nulls, not as 0 or an empty value; only payment 3
    // carries the cipher.
    for (const auto &p : pays)
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, "
                            "Profile_LinkNo, PayType_LinkNo, "
                            "PayMethod_LinkNo, PaymentDate, Amount, EquivAmount, "
                            "AppExCr, JERecord_LinkNo, CkCCNo, "
                            "CkCCNoEncrypt, Voided, Remarks, Bank_LinkNo) values "
                            "(:N, :A, :P, :T, :M, :D, :Amt, :Amt, "
                            ":U, :J, :C, :E, :V, :R, 1)"),
             {{"N", 6400 + p.No},
              {"A", p.Agency},
              {"P", 6400 + p.Profile},
              {"T", p.Type},
              {"M", p.Method},
              {"D", QDateTime(QDate(2026, 6, p.Day), QTime())},
              {"Amt", p.Amount},
              {"U", p.Unapplied},
              {"J", p.JE ? QVariant(64000 + p.JE) : QVariant(QMetaType(QMetaType::LongLong))},
              {"C", QString::fromLatin1(p.Check)},
              {"E", p.Card ? Cipher : QVariant(QMetaType(QMetaType::QByteArray))},
              {"V", QString::fromLatin1(p.Voided)},
              {"R", QString::fromLatin1(p.Remarks)}});
    // Amount plus the payment's Unapplied gives the payment's amount: 6000 + 4000 for payment 1,
    // -2000 + 0 for payment 4. Payments 5 and 9 have no details. A Booking of 0 is stored as null,
    // which leaves details 2 and 3 tied to an invoice only.
    const struct {
        int No, Payment, Invoice, Booking;
        qint64 Amount;
    } dtls[] = {{1, 1, 6410, 6411, 6000}, {2, 2, 6420, 0, 5000}, {3, 3, 6410, 0, 3000}, {4, 4, 6410, 6412, -2000}};
    for (const auto &d : dtls)
        exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, "
                            "Invoice_LinkNo, "
                            "Booking_LinkNo, Amount) values (:K, :A, :P, :I, :B, :Amt)"),
             {{"K", 6400 + d.No},
              {"A", kPaymentAnalysisAgency},
              {"P", 6400 + d.Payment},
              {"I", d.Invoice},
              {"B", d.Booking ? QVariant(d.Booking) : QVariant(QMetaType(QMetaType::LongLong))},
              {"Amt", d.Amount}});
}

// engine, sort, printJE, golden: by date, and by name with the entries.
inline void PaymentAnalysisReportRows()
{
    // The rows below must stream their values in this column order.
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("printJE");
    QTest::addColumn<QString>("golden");
    // The engines share the golden files, so the report has to come out the same on each of them.
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QByteArray n = TestDatabases::EngineName(e).toLatin1();
        // Sort 0 is the first entry of the dialog's sort list. The file name is a plain C string,
        // which Qt Test turns into the QString the column expects.
        QTest::newRow(n + " by date") << e << 0 << false << "PaymentAnalysis.txt";
        QTest::newRow(n + " by name with entries") << e << 1 << true << "PaymentAnalysisByNameJE.txt";
    }
}

// The analysis as the dialog set it up, run and printed: empty when the text
// matches the golden file and the PDF holds the figures.
inline QString PaymentAnalysisReportDiff(TfmPaymentAnalysisDlg &Dlg, int SortBy, bool PrintJE, const QString &Golden)
{
    // The choices go into the controls before PrepareQuery, and the query runs before the report
    // is built, since the report reads the data module the dialog has filled.
    Dlg.ComboSortBy->setCurrentIndex(SortBy);
    Dlg.CheckPrintJE->setChecked(PrintJE);
    Dlg.PrepareQuery();
    Dlg.AnalysisDM().RunQuery();
    // CheckReport gets a function that builds the report rather than a finished one. It captures
    // Dlg and the arguments by reference, so it is good only for the length of this call.
    return GoldenFile::CheckReport(QStringLiteral("payments"), Golden,
                                   [&]() -> std::unique_ptr<TrmBaseReport> {
                                       auto r = std::make_unique<TrmPaymentAnalysis>();
                                       // The report borrows the dialog's data module and does not
                                       // own it, so the dialog has to outlive the report.
                                       r->DMLocalPaymentAnalysis = &Dlg.AnalysisDM();
                                       // PrintJE and SortBy are handed over a second time because
                                       // the report has its own copies; they must agree with what
                                       // the dialog's controls were set to for the query.
                                       r->PrintJE = PrintJE;
                                       r->SortBy = SortBy;
                                       r->ReportTitle = Dlg.windowTitle();
                                       r->ReportSubTitle = Dlg.SubTitle();
                                       return r;
                                   },
                                   {QStringLiteral("** Unapplied Balance"), QStringLiteral("40.00"),
                                    QStringLiteral("*** Voucher Payment"), QStringLiteral("*** Partial Payment"),
                                    QStringLiteral("0011234567"), QStringLiteral("SMITH/JOHN"),
                                    QStringLiteral("JFK-LAX")});
}
