/*
 * Fills the tables that the receipts and disbursements report reads, then runs the report from a
 * dialog and compares its text with a golden file. RecDisbReportRows supplies the engine, sort and
 * file for each run, and RecDisbReportDiff takes the last two. The rows, the golden files and the
 * figures listed in RecDisbReportDiff depend on one another: changing an amount, name or date here
 * means changing the expected text as well. RecDisbData is filled through a callback, so the same
 * rows can go into a database however the caller reaches it.
 */
#pragma once
// The receipts and disbursements of bank 1 for the report tests: agency 651
// with payees of every kind, entries and payments 6501-6511, agency 652 with
// one receipt. The agencies themselves are the caller's. Its report is checked
// against the same golden files in-process and through the application server.

#include "payments/reports/TDMLocalRecDisb.h"
#include "payments/reports/TfmRecDisbDlg.h"
#include "payments/reports/TrmReceiptsDisbursements.h"
#include "support/GoldenFile.h"
#include "support/TestDatabases.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QtTest>

#include "EntryLinesData.h"

#include <functional>

inline constexpr int kRecDisbAgency = 651;
inline constexpr int kRecDisbOtherAgency = 652;

// Only inserts and deletes nothing, so it is meant for one call on a database without these
// numbers. Profiles, accounts and entries go in before the payments that refer to them.
inline void FillRecDisbData(const std::function<void(const QString &, const QVariantMap &)> &Exec)
{
    auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { Exec(Sql, P); };
    // The interface IDs run against the names: Ann has AAA and Carla Corp has ZCL, so the two sort
    // orders can be told apart by their text. Profile 6 repeats the name and ID of profile 1 under
    // the other agency.
    const struct {
        int No, Agency;
        const char *Type, *Name, *Interface;
    } profiles[] = {{1, kRecDisbAgency, "C", "Carla Corp", "ZCL"}, {2, kRecDisbAgency, "I", "Ann", "AAA"},
                    {3, kRecDisbAgency, "V", "Air Vendor", "VND"}, {4, kRecDisbAgency, "A", "Agent Al", "AGT"},
                    {5, kRecDisbAgency, "O", "Landlord", "OTH"},   {6, kRecDisbOtherAgency, "C", "Carla Corp", "ZCL"}};
    for (const auto &p : profiles)
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, "
                            "ProfileType_LinkCode, Name, InterfaceID) "
                            "values (:P, :A, :T, :N, :I)"),
             {{"P", 6500 + p.No},
              {"A", p.Agency},
              {"T", QString::fromLatin1(p.Type)},
              {"N", QString::fromLatin1(p.Name)},
              {"I", QString::fromLatin1(p.Interface)}});
    for (int a : {kRecDisbAgency, kRecDisbOtherAgency})
        for (auto [gl, name] : {std::pair{1000, "Cash"}, std::pair{2000, "Payables"}, std::pair{4000, "Sales"}})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values "
                                "(:G, :A, :N)"),
                 {{"G", gl}, {"A", a}, {"N", QString::fromLatin1(name)}});
    // Only payments 1, 2, 5 and 10 have an entry; payment 10 uses entry 9. The numbers become
    // 65001, 65002, 65005 and 65009.
    for (int j : {1, 2, 5, 9})
        exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, "
                            "JEType_LinkNo, CreationDate, PostedByBranch) "
                            "values (:J, :A, 1, :D, 'N')"),
             {{"J", 65000 + j}, {"A", kRecDisbAgency}, {"D", QDate(2026, 6, 1)}});
    // The first number of a line is relative to the base 65000, as in the entries above. Entries 1
    // and 2 put 10000 and 5000 on account 4000, which makes the 150.00 expected in the report.
    InsertEntryLines(Exec, kRecDisbAgency, 65000,
                     {{1, 1, 1000, 1, 10000, 0},
                      {1, 2, 4000, 1, 0, 10000},
                      {2, 1, 1000, 2, 5000, 0},
                      {2, 2, 4000, 1, 0, 5000},
                      {5, 1, 1000, 1, 1000, 0},
                      {9, 1, 2000, 1, 4000, 0},
                      {9, 2, 1000, 1, 0, 4000}});
    // Receipts 1-9 and disbursement 10 (payment numbers 6501...).
    const struct {
        int No, Agency, Profile, Type, Method, Bank, Day;
        qint64 Amount;
        int JE;
        const char *SubmitTo, *Voided, *Check, *Payee;
    } pays[] = {{1, kRecDisbAgency, 1, 1, 1, 1, 1, 10000, 1, nullptr, "N", "", ""},
                {2, kRecDisbAgency, 2, 1, 2, 1, 2, 5000, 2, nullptr, "N", "501", "Ann Payor"},
                {3, kRecDisbAgency, 3, 1, 2, 1, 3, 2000, 0, "A", "N", "601", ""},
                {4, kRecDisbAgency, 3, 1, 2, 1, 4, 3000, 0, "S", "N", "602", ""},
                {5, kRecDisbAgency, 4, 1, 2, 1, 5, 1000, 5, nullptr, "N", "603", ""},
                {6, kRecDisbAgency, 5, 1, 1, 1, 6, 500, 0, nullptr, "Y", "", ""},
                {7, kRecDisbAgency, 1, 1, 0, 1, 7, 700, 0, nullptr, "N", "", ""},
                {8, kRecDisbAgency, 1, 1, 1, 2, 8, 800, 0, nullptr, "N", "", ""},
                {9, kRecDisbAgency, 1, 1, 3, 1, 9, 900, 0, nullptr, "N", "41-XXXX-1111", ""},
                {10, kRecDisbAgency, 3, 2, 2, 1, 2, -4000, 9, "S", "N", "7001", ""},
                {11, kRecDisbOtherAgency, 6, 1, 1, 1, 1, 10000, 0, nullptr, "N", "", ""}};
    // A JE of 0 and a null SubmitTo are bound as typed nulls, so the columns hold null and not 0
    // or an empty text. Amt is bound once and fills both Amount and EquivAmount.
    for (const auto &p : pays)
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, "
                            "PayType_LinkNo, "
                            "PayMethod_LinkNo, Bank_LinkNo, PaymentDate, Amount, EquivAmount, "
                            "AppExCr, "
                            "JERecord_LinkNo, SubmitTo_LinkCode, Voided, CkCCNo, PayeeName, "
                            "Remarks) values (:N, :A, "
                            ":P, :T, :M, :B, :D, :Amt, :Amt, 0, :J, :S, :V, :C, :PN, :R)"),
             {{"N", 6500 + p.No},
              {"A", p.Agency},
              {"P", 6500 + p.Profile},
              {"T", p.Type},
              {"M", p.Method},
              {"B", p.Bank},
              {"D", QDateTime(QDate(2026, 6, p.Day), QTime())},
              {"Amt", p.Amount},
              {"J", p.JE ? QVariant(65000 + p.JE) : QVariant(QMetaType(QMetaType::LongLong))},
              {"S", p.SubmitTo ? QVariant(QString::fromLatin1(p.SubmitTo)) : QVariant(QMetaType(QMetaType::QString))},
              {"V", QString::fromLatin1(p.Voided)},
              {"C", QString::fromLatin1(p.Check)},
              {"PN", QString::fromLatin1(p.Payee)},
              {"R", QStringLiteral("Payment %1").arg(p.No)}});
}

// engine, sort, golden: receipts by date and by profile ID.
inline void RecDisbReportRows()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("golden");
    // The engines share the two golden files, so the report text has to be identical on each of
    // them. The values follow the order of the addColumn calls.
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QByteArray n = TestDatabases::EngineName(e).toLatin1();
        QTest::newRow(n + " by date") << e << 0 << "Receipts.txt";
        QTest::newRow(n + " by profile ID") << e << 1 << "ReceiptsByID.txt";
    }
}

// The receipts as the dialog set them up, run and printed: empty when the text
// matches the golden file and the PDF holds the figures.
inline QString RecDisbReportDiff(TfmRecDisbDlg &Dlg, int Sort, const QString &Golden)
{
    // The sort has to be chosen before PrepareQuery and the query run before the report is built,
    // since the report reads the dialog's data module. Index 0 sorts by date and 1 by profile ID.
    Dlg.ComboSortBy->setCurrentIndex(Sort);
    Dlg.PrepareQuery();
    Dlg.RecDisbDM().RunQuery();
    return GoldenFile::CheckReport(QStringLiteral("payments"), Golden,
                                   [&]() -> std::unique_ptr<TrmBaseReport> {
                                       // The report keeps a plain pointer to the dialog's data
                                       // module, so Dlg must live until CheckReport returns.
                                       // SortByID is set from the same index as the combo box;
                                       // otherwise the layout and the row order could disagree.
                                       auto r = std::make_unique<TrmReceiptsDisbursements>();
                                       r->DMLocalRecDisb = &Dlg.RecDisbDM();
                                       r->SortByID = Sort == 1;
                                       r->ReportTitle = Dlg.Title();
                                       r->ReportSubTitle = Dlg.SubTitle();
                                       return r;
                                   },
                                   {QStringLiteral("Payment Summary"), QStringLiteral("G/L Summary"),
                                    Sort == 1 ? QStringLiteral("AAA") : QStringLiteral("Ann Payor"),
                                    QStringLiteral("215.00"), QStringLiteral("150.00"),
                                    Sort == 1 ? QStringLiteral("ZCL") : QStringLiteral("Carla Corp")});
}
