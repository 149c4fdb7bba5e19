/*
 * Test scenarios that write rows by direct SQL, open client modules over them, edit the modules'
 * datasets, save, and compare both the modules' results and the stored columns. Db is the direct
 * way to the tables and C the way the modules take, so a check through Db does not depend on the
 * module under test. Where a query takes parameters, they are set between PrepareQuery and
 * RunQuery. Steps inside a scenario build on the rows that earlier steps left, so their order
 * matters. A failed QCOMPARE or QVERIFY is a plain return, so the functions that use them return
 * void and the others return values or throw.
 */
#pragma once

#include "NewSetupData.h"

#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalNewBankRec.h"
#include "setup/client/TDMLocalNewBatchReport.h"
#include "setup/client/TDMLocalNewBranch.h"
#include "setup/client/TDMLocalNewCCProcessor.h"
#include "setup/client/TDMLocalNewGLList.h"
#include "setup/client/TDMLocalNewGLSetup.h"
#include "setup/client/TDMLocalNewGroup.h"
#include "setup/client/TDMLocalNewSavedDialog.h"

#include <algorithm>

// The scenarios of the newer setup modules, run through a client connection
// (in-process or three-tier) against rows a test wrote beside the program.
// Each clears and writes its own rows of agency 1.
namespace NewSetupChecks
{
using namespace NewSetupData;

// The text of the exception Work raises; empty when it raises none.
template <class F> QString Raised(F Work)
{
    // Just exceptions derived from std::exception are turned into text; others pass through to the
    // caller. An exception with an empty message looks the same as none.
    try {
        Work();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Reads the field from each row and sorts the values, so comparisons do not depend on the
// dataset's index. Duplicates are kept. The walk moves the dataset's cursor to the end, so a
// caller that wants a current row has to position it again.
inline QList<qint64> Numbers(TClientDataSet &Ds, const char *Field)
{
    QList<qint64> list;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        list << Ds.FieldByName(QString::fromLatin1(Field))->AsLargeInt();
    std::sort(list.begin(), list.end());
    return list;
}

// Stops on the first row that matches and leaves the cursor there; callers then read, edit or
// delete that row, or read the detail dataset that goes with it. When nothing matches, the cursor
// is at the end.
inline bool Goto(TClientDataSet &Ds, const char *Field, qint64 Value)
{
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        if (Ds.FieldByName(QString::fromLatin1(Field))->AsLargeInt() == Value)
            return true;
    return false;
}

// --- bank reconciliation ---------------------------------------------------

inline void WriteBankRecRows(const TDb &Db)
{
    // After the payment number and the bank, AddPayment takes a code, an amount, the payment date
    // and the cleared date. In BankRec the payments given 1 as code count as deposits and those
    // given 2 as withdrawals, while 105, given 4, is selected but enters no total.
    Clear(Db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank")});
    AddBankRecCodes(Db);
    // The 100000 is what GetStartingBalance returns in BankRec when no cleared payment counts
    // towards it.
    AddBank(Db, 1, 100000);
    AddPayment(Db, 101, 1, 1, 5000, Day(2, 1), Day(2, 15));  // cleared before the range: out
    AddPayment(Db, 102, 1, 1, 20000, Day(3, 1), Day(3, 10)); // cleared in the range
    AddPayment(Db, 103, 1, 1, 4000, Day(4, 2), {});          // uncleared, paid after the last date: out
    AddPayment(Db, 104, 1, 2, 7000, Day(3, 31), {});         // uncleared, paid on the last date
    AddPayment(Db, 105, 1, 4, 9999, Day(3, 5), {});          // code 8
    AddPayment(Db, 106, 2, 1, 1234, Day(3, 5), {});          // another bank: out
    AddPayment(Db, 107, 1, 1, 3000, Day(3, 6), {});
    AddPayment(Db, 108, 1, 2, 1500, Day(3, 7), {});
}

// A negative PaymentNo leaves the parameter unset, while 0 is sent to the query. BankRec expects
// the same five rows from both and a single row from a real number.
inline std::unique_ptr<TDMLocalNewBankRec> QueryBankRec(TDMAppServerClient &C, int PaymentNo = -1)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewBankRec>(&C);
    dm->PrepareQuery();
    dm->ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
    dm->ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
    dm->ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(Day(3, 31));
    dm->ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
    if (PaymentNo >= 0)
        dm->ParamByName(QStringLiteral("PaymentNo")).SetAsInteger(PaymentNo);
    dm->RunQuery();
    return dm;
}

// Totals of one reconciliation in the order in which CalculateTotals and InvertRecord take their
// output arguments. The brace lists in BankRec rely on this member order: {20000, 3000, 0, 8500}
// means 20000 cleared and 3000 uncleared deposits, no cleared withdrawals and 8500 uncleared ones.
struct TTotals
{
    qint64 Deposits = 0, UnclearedDeposits = 0, Withdrawals = 0, UnclearedWithdrawals = 0;
    bool operator==(const TTotals &o) const = default;
};

// Flips the cleared state of one payment and returns the totals that follow from it. InvertRecord
// works on the current row, so Goto has to come first; an uncleared row receives Date and a
// cleared one loses its date. The row stays current afterwards, which lets the caller read its
// fields. A payment outside the selection throws, as a function with a return value cannot use
// QVERIFY.
inline TTotals Invert(TDMLocalNewBankRec &Dm, qint64 PaymentNo, const QDateTime &Date)
{
    TTotals t;
    if (!Goto(*Dm.MainQueryDataset(), "PaymentNo", PaymentNo))
        throw Exception(QStringLiteral("payment %1 not selected").arg(PaymentNo));
    Dm.InvertRecord(Date, t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
    return t;
}

// Checks selection, totals, marking, saving and the starting balance in that order. The later
// numbers rest on the marks that the first module saved, so a new payment in WriteBankRecRows can
// shift most of the expected values below.
inline void BankRec(const TDb &Db, TDMAppServerClient &C)
{
    WriteBankRecRows(Db);
    auto dm = QueryBankRec(C);
    TClientDataSet &rows = *dm->MainQueryDataset();
    QCOMPARE(Numbers(rows, "PaymentNo"), (QList<qint64>{102, 104, 105, 107, 108}));
    // Payment 0 or none adds no condition; 104 alone does.
    QCOMPARE(Numbers(*QueryBankRec(C, 0)->MainQueryDataset(), "PaymentNo"), (QList<qint64>{102, 104, 105, 107, 108}));
    QCOMPARE(Numbers(*QueryBankRec(C, 104)->MainQueryDataset(), "PaymentNo"), (QList<qint64>{104}));
    QCOMPARE(rows.IndexFieldNames(), QStringLiteral("CodeNo;CheckNo;PaymentDate;PaymentNo"));
    // Numbers left the cursor at the end, so it goes back to the first row of the index, where the
    // lowest CodeNo stands.
    rows.First();
    QCOMPARE(rows.FieldByName(QStringLiteral("CodeNo"))->AsInteger(), 1);

    // Starting at -1 shows that the call writes both counts. They count changes made since
    // loading, not the state of the rows: 102 is already cleared here, yet both are 0.
    int cleared = -1, uncleared = -1;
    dm->GetClearedCount(cleared, uncleared);
    QCOMPARE(cleared, 0);
    QCOMPARE(uncleared, 0);
    TTotals t;
    dm->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
    // Payment 102 gives the 20000 and 107 the 3000; 104 and 108 give 7000 + 1500 = 8500. The 9999
    // of payment 105 appears nowhere.
    QCOMPARE(t, (TTotals{20000, 3000, 0, 8500}));

    QCOMPARE(Invert(*dm, 104, Day(3, 20)).Withdrawals, qint64(7000));
    Invert(*dm, 107, Day(3, 20));
    Invert(*dm, 108, Day(3, 20));
    // Payments 104, 107 and 108 are marked by now and 102 loses its mark, so each amount has
    // changed sides: 3000 cleared against 20000 uncleared deposits, 8500 cleared against 0
    // uncleared withdrawals.
    QCOMPARE(Invert(*dm, 102, Day(3, 20)), (TTotals{3000, 20000, 8500, 0}));
    dm->GetClearedCount(cleared, uncleared);
    // Three rows were marked (104, 107, 108) and one was unmarked (102).
    QCOMPARE(cleared, 3);
    QCOMPARE(uncleared, 1);
    dm->ApplyUpdates(QStringLiteral("Bank Reconciliation"));
    QVERIFY(Db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=102")).isNull());
    QCOMPARE(Db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=104")).toDateTime().date(),
             QDate(2026, 3, 20));
    // Saving the cleared date must leave the amount as it was.
    QCOMPARE(Db.Value(QStringLiteral("select Amount from PAYMENT where PaymentNo=104")).toLongLong(), qint64(7000));

    // Code 8 changes no total, and marking twice restores the row.
    auto again = QueryBankRec(C);
    again->CalculateTotals(t.Deposits, t.UnclearedDeposits, t.Withdrawals, t.UnclearedWithdrawals);
    const TTotals before = t;
    QCOMPARE(before, (TTotals{3000, 20000, 8500, 0}));
    QCOMPARE(Invert(*again, 105, Day(3, 21)), before);
    QCOMPARE(again->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), Day(3, 21));
    QCOMPARE(Invert(*again, 105, Day(3, 21)), before);
    QVERIFY(again->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->IsNull());

    // Cleared on or after the date, with a code: 104, 107 and 108 on 20 March.
    QCOMPARE(dm->GetStartingBalance(Day(3, 20), 1), qint64(100000 + 7000 + 3000 + 1500));
    QCOMPARE(dm->GetStartingBalance(Day(6, 1), 1), qint64(100000));
    QCOMPARE(dm->GetStartingBalance(Day(6, 1), 9), qint64(0));
    QCOMPARE(Raised([&] { dm->RefreshAll(Day(3, 1), Day(3, 31), 1); }), QStringLiteral("Not Implemented"));
}

// --- saved settings and batches -----------------------------------------

inline QStringList Titles(TClientDataSet &Ds)
{
    // Sorted, so that the checks do not depend on the order in which dialogs load.
    QStringList t;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        t << Ds.FieldByName(QStringLiteral("Title"))->AsString();
    t.sort();
    return t;
}

// Saves a new dialog under dialog id 500 and returns its number. The -1 goes in as the number, and
// SaveDialog replaces it with the one it assigned. An empty User makes the dialog visible to all
// users.
inline qint64 Save(TDMLocalNewSavedDialog &Dm, const QString &User, const QString &Title, bool IsDefault,
                   const TBatchRepFieldList &Fields = {})
{
    qint64 no = -1;
    Dm.SaveDialog(500, no, User, Fields, Title, IsDefault);
    return no;
}

// Covers saved dialogs first and saved batches after them. Three dialogs are stored: a shared
// default with two fields, a default of SMITH, and one of JONES that must not turn up in SMITH's
// lists.
inline void SavedDialogs(const TDb &Db, TDMAppServerClient &C)
{
    Clear(Db, {QStringLiteral("Control"), QStringLiteral("Dialog"), QStringLiteral("Batch")});
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewSavedDialog>(&C);
    dm->LoadDialogs(500, QStringLiteral("SMITH"));
    TBatchRepFieldList fields;
    // The third argument is the numeric value, 0 for now; the scenario later overwrites it in the
    // Control table to test rounding.
    fields.AddField(QStringLiteral("Half"), 1, 0, QStringLiteral("a"));
    fields.AddField(QStringLiteral("OneAndHalf"), 2, 0, QStringLiteral("b"));
    const qint64 everyone = Save(*dm, QString(), QStringLiteral("Everyone"), true, fields);
    const qint64 mine = Save(*dm, QStringLiteral("SMITH"), QStringLiteral("Mine"), true);
    Save(*dm, QStringLiteral("JONES"), QStringLiteral("His"), false);
    // Numbers are positive and rise with each save.
    QVERIFY(everyone > 0 && mine > everyone);

    // An empty user gets the shared dialogs alone, while a named user gets the shared ones and his
    // own. The name matches in any letter case, as the lookup for "smith" shows.
    dm->LoadDialogs(500, QString());
    QCOMPARE(Titles(*dm->MainQueryDataset()), QStringList{QStringLiteral("Everyone")});
    dm->LoadDialogs(500, QStringLiteral("SMITH"));
    QCOMPARE(Titles(*dm->MainQueryDataset()), (QStringList{QStringLiteral("Everyone"), QStringLiteral("Mine")}));
    dm->LoadDialogs(500, QStringLiteral("smith"));
    QCOMPARE(Titles(*dm->MainQueryDataset()), (QStringList{QStringLiteral("Everyone"), QStringLiteral("Mine")}));

    QList<TSavedDialogListEntry> list;
    // Nothing is saved under 777, so the list holds just its fixed "<default>" entry. The next
    // call fills the same list and ends with 3 entries: "<default>", "Everyone" and "Mine". Had it
    // added to the old content, there would be 4.
    dm->BuildDialogList(777, QStringLiteral("SMITH"), list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().Title, QStringLiteral("<default>"));
    dm->BuildDialogList(500, QStringLiteral("SMITH"), list);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1).Title, QStringLiteral("Everyone"));

    // A new default of SMITH takes the mark from his own only.
    const qint64 mine2 = Save(*dm, QStringLiteral("SMITH"), QStringLiteral("Mine 2"), true);
    // Reads the mark straight from the table. SaveDialog has already written it there, without an
    // ApplyUpdates call in this scenario.
    auto isDefault = [&](qint64 No) {
        return Db.Value(QStringLiteral("select IsDefault from Dialog where DialogNo=:N"), {{"N", No}}).toString();
    };
    QCOMPARE(isDefault(mine), QStringLiteral("N"));
    QCOMPARE(isDefault(everyone), QStringLiteral("Y"));
    QCOMPARE(isDefault(mine2), QStringLiteral("Y"));

    // Stored values round half to even when they load.
    Db.Exec(QStringLiteral("update Control set NumericValue=2.5 where ControlName='HALF'"));
    Db.Exec(QStringLiteral("update Control set NumericValue=3.5 where ControlName='ONEANDHALF'"));
    auto fresh = TDMBaseLocalDatasnap::Create<TDMLocalNewSavedDialog>(&C);
    fresh->PrepareQuery();
    fresh->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
    fresh->ParamByName(QStringLiteral("DialogId")).SetAsInteger(500);
    fresh->RunQuery();
    // With -1 as the number, LoadDialog looks for a default itself. NOBODY owns no dialog, so the
    // shared default is loaded, and its number and title come back through the arguments.
    qint64 no = -1;
    QString user = QStringLiteral("NOBODY"), title;
    bool def = false;
    std::unique_ptr<TBatchRepFieldList> loaded;
    fresh->LoadDialog(500, no, user, title, loaded, def);
    QVERIFY(loaded);
    QCOMPARE(no, everyone);
    QCOMPARE(title, QStringLiteral("Everyone"));
    QVERIFY(def);
    QCOMPARE(loaded->Count(), 2);
    QList<qint64> values{loaded->Items(0).NumVal, loaded->Items(1).NumVal};
    std::sort(values.begin(), values.end());
    QCOMPARE(values, (QList<qint64>{2, 4}));

    QCOMPARE(Raised([&] { fresh->DeleteDialog(999999); }), QStringLiteral("Record Not Found, DialogNo=999999"));
    // SMITH's dialogs are loaded again first, so that "Mine" is among the module's rows when it is
    // deleted. The deletion reaches the table at once.
    fresh->LoadDialogs(500, QStringLiteral("SMITH"));
    fresh->DeleteDialog(mine);
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from Dialog where DialogNo=:N"), {{"N", mine}}).toInt(), 0);

    // Batches: a report without values loads too.
    auto batches = TDMBaseLocalDatasnap::Create<TDMLocalNewBatchReport>(&C);
    batches->LoadBatchReports();
    TBatchRep rep;
    rep.Name = QStringLiteral("Monthly");
    rep.Description = QStringLiteral("Month end");
    auto f1 = std::make_unique<TBatchRepFieldList>();
    f1->AddField(QStringLiteral("From"), 3, 7, QStringLiteral("x"));
    // AddReport takes over the field list, so f1 is empty after this call.
    rep.ReportList.AddReport(QStringLiteral("Sales"), QStringLiteral("d1"), 301, std::move(f1));
    // A null field list is accepted. It comes back after loading as an existing list with no
    // entries, which is why the check further down can dereference it.
    rep.ReportList.AddReport(QStringLiteral("Plain"), QStringLiteral("d2"), 302, nullptr);
    qint64 batchNo = 0;
    batches->SaveBatchReport(batchNo, rep);
    QVERIFY(batchNo > 0);
    // A separate module does the reading, so the values come from what was stored and not from the
    // state of the module that saved them.
    auto reread = TDMBaseLocalDatasnap::Create<TDMLocalNewBatchReport>(&C);
    reread->LoadBatchReports();
    std::unique_ptr<TBatchRep> back;
    reread->LoadBatchReport(batchNo, back, false);
    QVERIFY(back);
    QCOMPARE(back->Name, QStringLiteral("Monthly"));
    QCOMPARE(back->ReportList.Count(), 2);
    QCOMPARE(back->ReportList.Items(0).ReportTag, 301);
    QCOMPARE(back->ReportList.Items(0).FieldList->Count(), 1);
    QCOMPARE(back->ReportList.Items(0).FieldList->Items(0).NumVal, qint64(7));
    QCOMPARE(back->ReportList.Items(1).ReportTag, 302);
    QCOMPARE(back->ReportList.Items(1).FieldList->Count(), 0);
    QVERIFY(Raised([&] { reread->LoadBatchReport(batchNo + 1000, back, false); })
                .startsWith(QStringLiteral("Error Loading Batch Report: Record Not Found, ")));
    reread->DeleteBatchReport(batchNo);
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from Batch")).toInt(), 0);
}
// --- branches ------------------------------------------------------------

inline void AddBranches(const TDb &Db, const QList<int> &Branches)
{
    // Payments are cleared as well, since a payment left over from another scenario could make a
    // branch count as linked.
    Clear(Db, {QStringLiteral("ItinInvDefaults"), QStringLiteral("Branch"), QStringLiteral("PAYMENT")});
    // Sort numbers run 1, 5, 9 and so on, so the highest one differs from the number of branches.
    // NewBranch relies on this spacing.
    int sortNo = 1;
    for (int b : Branches) {
        Db.Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo, IsActive) values (:B, 1, :N, :S, 'Y')"),
                {{"B", b}, {"N", QStringLiteral("Branch %1").arg(b)}, {"S", sortNo}});
        sortNo += 4;
    }
}

// The new branch's number in No; its printing defaults are saved with it.
inline void NewBranch(const TDb &Db, TDMAppServerClient &C, const QList<int> &Branches, int &No)
{
    // Appends a branch through the module, lets it fill in the defaults, and checks the values
    // both before and after saving. Branches are the ones that exist beforehand; an empty list
    // tests the first branch of an agency.
    AddBranches(Db, Branches);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewBranch>(&C);
    dm->PrepareQuery();
    dm->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
    dm->RunQuery();
    TClientDataSet &branches = *dm->MainQueryDataset();
    branches.Append();
    // The defaults are written into the row being appended, so this belongs between Append and
    // Post.
    dm->SetNewBranchDefaults(branches);
    // No is set before the first check, so the caller has the number even when a check below ends
    // the function early.
    const int no = No = branches.FieldByName(QStringLiteral("BranchNo"))->AsInteger();
    // The new branch sorts one past the highest number. Two branches have 1 and 5, so the new one
    // gets 6, which is 4 * 2 - 2; without branches it gets 1.
    QCOMPARE(branches.FieldByName(QStringLiteral("SortNo"))->AsInteger(), Branches.isEmpty() ? 1 : 4 * int(Branches.size()) - 2);
    QCOMPARE(branches.FieldByName(QStringLiteral("IsActive"))->AsString(), QStringLiteral("Y"));
    branches.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New"));
    branches.Post();
    // The row of printing defaults already exists in the module before anything is saved; the one
    // ApplyUpdates call below stores it along with the branch.
    QCOMPARE(dm->ItinInvDefaultsCDS().RecordCount(), 1);
    dm->ApplyUpdates(QStringLiteral("Branch"));
    const QVariantMap key{{"B", no}};
    QCOMPARE(Db.Value(QStringLiteral("select InvServiceFeeLabel from ItinInvDefaults where Branch_LinkNo=:B"), key).toString(),
             QStringLiteral("Agency Fee"));
    QCOMPARE(Db.Value(QStringLiteral("select ItinServiceFeeLabel from ItinInvDefaults where Branch_LinkNo=:B"), key).toString(),
             QStringLiteral("Agency Fee"));
    QCOMPARE(Db.Value(QStringLiteral("select ItinFormat from ItinInvDefaults where Branch_LinkNo=:B"), key).toInt(), 1);
    QCOMPARE(Db.Value(QStringLiteral("select TripPropFormat from ItinInvDefaults where Branch_LinkNo=:B"), key).toInt(), 1);
    QCOMPARE(Db.Value(QStringLiteral("select InvIncludeSumm from ItinInvDefaults where Branch_LinkNo=:B"), key).toString(),
             QStringLiteral("Y"));
    QCOMPARE(Db.Value(QStringLiteral("select Name from Branch where BranchNo=:B"), key).toString(), QStringLiteral("New"));
}

// Branch 7 gets a payment through the last argument of AddPayment and branch 8 gets none. The flag
// is 1 for a linked branch and null, not 0, for one without links, so code that reads it has to
// expect null.
inline void LinkedBranches(const TDb &Db, TDMAppServerClient &C)
{
    AddBranches(Db, {7, 8});
    AddPayment(Db, 500, 1, 1, 100, Day(1, 2), {}, 7);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewBranch>(&C);
    dm->PrepareQuery();
    dm->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
    dm->RunQuery();
    TClientDataSet &branches = *dm->MainQueryDataset();
    QVERIFY(Goto(branches, "BranchNo", 7));
    QCOMPARE(branches.FieldByName(QStringLiteral("LinkedRecordsExist"))->AsInteger(), 1);
    QVERIFY(Goto(branches, "BranchNo", 8));
    QVERIFY(branches.FieldByName(QStringLiteral("LinkedRecordsExist"))->IsNull());
}

// --- card processors ------------------------------------------------------

inline QByteArray Cipher(const TDb &Db, const char *Column, int Branch)
{
    // A column name cannot be a bound parameter, so it is placed in the text with arg. Bank 1 and
    // type 2 are fixed to match the rows that AddProcessor writes.
    return Db.Value(QStringLiteral("select %1 from CCProcessors where Bank_LinkNo=1 and CCProcessorType_LinkNo=2 and "
                                   "Branch_LinkNo=:B").arg(QString::fromLatin1(Column)),
                    {{"B", Branch}}).toByteArray();
}

// Adds a processor of bank 1 and type 2 with one card, in the datasets alone; the caller saves
// with ApplyUpdates.
inline void AddProcessor(TDMLocalNewCCProcessor &Dm, int Branch, const QString &User, const QString &Pwd)
{
    TClientDataSet &p = *Dm.MainQueryDataset();
    p.Append();
    p.FieldByName(QStringLiteral("Bank_LinkNo"))->SetAsInteger(1);
    p.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->SetAsInteger(2);
    p.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(Branch);
    p.FieldByName(QStringLiteral("Timeout"))->SetAsInteger(30);
    p.FieldByName(QStringLiteral("UserName"))->SetAsString(User);
    p.FieldByName(QStringLiteral("Pwd"))->SetAsString(Pwd);
    p.Post();
    // The card carries no key of its processor here. CardCDS follows the current processor, so the
    // card belongs to the row just posted.
    TClientDataSet &cards = Dm.CardCDS();
    cards.Append();
    cards.FieldByName(QStringLiteral("CCType_LinkNo"))->SetAsInteger(4);
    cards.FieldByName(QStringLiteral("Rate"))->SetAsFloat(250);
    cards.Post();
}

inline std::unique_ptr<TDMLocalNewCCProcessor> QueryProcessors(TDMAppServerClient &C)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewCCProcessor>(&C);
    dm->PrepareQuery();
    dm->RunQuery();
    return dm;
}

inline QPair<QString, QString> Credentials(TDMLocalNewCCProcessor &Dm, int Branch)
{
    // Filler in both outputs shows whether the call really wrote them.
    QString user = QStringLiteral("left over"), pwd = QStringLiteral("left over");
    Dm.GetDecyrptedUserNamePassword(1, 2, Branch, user, pwd);
    return {user, pwd};
}

// One story told in steps: a processor for branch -1, which stands for every branch, then one for
// branch 2 that moves to branch 3, gets a new password, has its card rate changed and loses the
// card. Most steps start with a new query, so that they work on stored rows and not on edits left
// in the module.
inline void CardProcessors(const TDb &Db, TDMAppServerClient &C)
{
    Clear(Db, {QStringLiteral("CCProcessorCards"), QStringLiteral("CCProcessors")});
    auto dm = QueryProcessors(C);
    AddProcessor(*dm, -1, QStringLiteral("merchant"), QStringLiteral("s3cret"));
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    const QByteArray userCipher = Cipher(Db, "UserName_Encrypt", -1);
    // The check for plain text below would also pass on an empty value, so the cipher has to be
    // there first.
    QVERIFY(!userCipher.isEmpty());
    QVERIFY(!userCipher.contains("merchant"));

    // Every branch of the bank and gateway; no row: both empty.
    QCOMPARE(Credentials(*dm, 5), qMakePair(QStringLiteral("merchant"), QStringLiteral("s3cret")));
    QString user = QStringLiteral("x"), pwd = QStringLiteral("y");
    // Bank 9 has no processor. The outputs start as x and y, so finding them empty proves that the
    // call cleared them.
    dm->GetDecyrptedUserNamePassword(9, 2, 5, user, pwd);
    QVERIFY(user.isEmpty() && pwd.isEmpty());

    // The branch's own row comes before the one for every branch.
    dm = QueryProcessors(C);
    AddProcessor(*dm, 2, QStringLiteral("branch2"), QStringLiteral("pw2"));
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    QCOMPARE(Credentials(*dm, 2).first, QStringLiteral("branch2"));
    // Branch 3 has no row of its own yet and still falls back to the row for -1.
    QCOMPARE(Credentials(*dm, 3).first, QStringLiteral("merchant"));

    // No query row holds plain credentials.
    dm = QueryProcessors(C);
    TClientDataSet &rows = *dm->MainQueryDataset();
    QCOMPARE(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Credentials go in through these two fields but do not come back in them. An empty field
        // in a loaded row therefore does not mean that nothing is stored.
        QVERIFY(rows.FieldByName(QStringLiteral("UserName"))->AsString().isEmpty());
        QVERIFY(rows.FieldByName(QStringLiteral("Pwd"))->AsString().isEmpty());
        QCOMPARE(dm->CardCDS().RecordCount(), 1);
    }

    // Branch 2 moves to 3: the same row, with its card; the cipher stays.
    const QByteArray pwdCipher = Cipher(Db, "Password_Encrypt", 2);
    QVERIFY(Goto(rows, "Branch_LinkNo", 2));
    rows.Edit();
    // The branch is part of the key by which rows are found, so the save has to locate the row by
    // its old branch and take the card along. Two processors remain, and the card is now under 3
    // and no longer under 2.
    rows.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(3);
    rows.FieldByName(QStringLiteral("Timeout"))->SetAsInteger(45);
    rows.Post();
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from CCProcessors")).toInt(), 2);
    QCOMPARE(Db.Value(QStringLiteral("select Timeout from CCProcessors where Branch_LinkNo=3")).toInt(), 45);
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from CCProcessorCards where Branch_LinkNo=3")).toInt(), 1);
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from CCProcessorCards where Branch_LinkNo=2")).toInt(), 0);
    // The loaded Pwd field was empty and was not edited, so the save must not overwrite the stored
    // password with it.
    QCOMPARE(Cipher(Db, "Password_Encrypt", 3), pwdCipher);
    QCOMPARE(Credentials(*dm, 3), qMakePair(QStringLiteral("branch2"), QStringLiteral("pw2")));

    // A changed password is written; the user name keeps its cipher.
    dm = QueryProcessors(C);
    // Assigning dm destroyed the module it held before, so a new reference is taken here and rows
    // must not be used from this point on.
    TClientDataSet &again = *dm->MainQueryDataset();
    QVERIFY(Goto(again, "Branch_LinkNo", 3));
    const QByteArray userCipher3 = Cipher(Db, "UserName_Encrypt", 3);
    again.Edit();
    again.FieldByName(QStringLiteral("Pwd"))->SetAsString(QStringLiteral("new pw"));
    again.Post();
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    QCOMPARE(Cipher(Db, "UserName_Encrypt", 3), userCipher3);
    QCOMPARE(Credentials(*dm, 3), qMakePair(QStringLiteral("branch2"), QStringLiteral("new pw")));

    // A card row changes its rate by its own key; deleting one card leaves the other processor's.
    dm = QueryProcessors(C);
    // Moving to the processor decides which cards CardCDS shows, so First lands on the card of
    // branch 3.
    QVERIFY(Goto(*dm->MainQueryDataset(), "Branch_LinkNo", 3));
    dm->CardCDS().First();
    dm->CardCDS().Edit();
    dm->CardCDS().FieldByName(QStringLiteral("Rate"))->SetAsFloat(300);
    dm->CardCDS().Post();
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    QCOMPARE(Db.Value(QStringLiteral("select Rate from CCProcessorCards where Branch_LinkNo=3")).toDouble(), 300.0);
    // Both cards have the same card type, so a save that found the card by type alone would have
    // changed this rate too.
    QCOMPARE(Db.Value(QStringLiteral("select Rate from CCProcessorCards where Branch_LinkNo=-1")).toDouble(), 250.0);
    dm = QueryProcessors(C);
    QVERIFY(Goto(*dm->MainQueryDataset(), "Branch_LinkNo", 3));
    dm->CardCDS().First();
    dm->CardCDS().Delete();
    dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from CCProcessorCards")).toInt(), 1);
}

// --- G/L accounts, setup and groups -------------------------------------

inline void WriteGLRows(const TDb &Db)
{
    Clear(Db, {QStringLiteral("GL"), QStringLiteral("GLSetup"), QStringLiteral("TravelType"), QStringLiteral("Bank"),
               QStringLiteral("GLCategory")});
    // Accounts 1200 and 1210 share their leading digits and the start of their names, which gives
    // the "starting with" criteria more than one row to match.
    AddGL(Db, 1000, QStringLiteral("Assets"), QStringLiteral("A"), QStringLiteral("Y"));
    AddGL(Db, 1200, QStringLiteral("Cash"), QStringLiteral("A"), QStringLiteral("N"));
    AddGL(Db, 1210, QStringLiteral("Cash Float"), QStringLiteral("A"), QStringLiteral("Y"));
    AddGL(Db, 1300, QStringLiteral("Bank"), QStringLiteral("A"), QStringLiteral("Y"));
    AddGL(Db, 4000, QStringLiteral("Sales"), QStringLiteral("I"), QStringLiteral("Y"));
    AddGL(Db, 5000, QStringLiteral("Costs"), QStringLiteral("I"), QStringLiteral("Y"));
    Db.Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values (1, 1, 'Air', 1)"));
    Db.Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values (2, 1, 'Hotel', 2)"));
    const int accounts[] = {4000, 5000, 1200, 1210, 1300, 1000};
    int i = 0;
    // Pairs setup types with accounts by position: 1 with 4000, 2 with 5000, 3 with 1200, 4 with
    // 1210, 8 with 1300 and 9 with 1000. Both lists need the same length, because i runs through
    // accounts unchecked.
    for (int type : {1, 2, 3, 4, 8, 9})
        AddGLSetup(Db, type, 1, accounts[i++]);
    AddGLSetup(Db, 1, 2, 4000); // a travel type without its other rows
    AddBank(Db, 1, 0);
    AddBank(Db, 2, 0);
    // Types 5 and 6 hold a bank's account and its conversion account. Bank 1 gets both and bank 2
    // neither, which the failing save in GLSetup depends on.
    AddGLSetup(Db, 5, 1, 1300);
    AddGLSetup(Db, 6, 1, 1210);
    AddGLSetup(Db, 7, 14, 1300, QStringLiteral("Transfer"));
    AddGLSetup(Db, 7, 15, 1000, QStringLiteral("Other"));
    // The two ranges join up to 1000 through 2999, which GLSetup expects as the overall and the
    // balance sheet limits. No category covers the income statement, so its limits stay 0.
    Db.Exec(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo) values (1, 1, 1, 1000, 1999)"));
    Db.Exec(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo) values (2, 1, 2, 2000, 2999)"));
}

// Search criteria in which an invalid QVariant means "not given". That keeps a missing criterion
// apart from one set to 0, false or an empty string, which GLAccounts does send.
struct TGLCriteria
{
    QVariant RecNo, GLNoStartingWith, GLNameStartingWith, GLType, GLMin, GLMax, ActiveOnly;
};

inline QList<qint64> GLAccounts(TDMAppServerClient &C, const TGLCriteria &K)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewGLList>(&C);
    dm->PrepareQuery();
    const QList<QPair<const char *, QVariant>> values = {
        {"recNo", K.RecNo},           {"GLNoStartingWith", K.GLNoStartingWith}, {"GLNameStartingWith", K.GLNameStartingWith},
        {"GLType", K.GLType},         {"GLMin", K.GLMin},                       {"GLMax", K.GLMax},
        {"ActiveOnly", K.ActiveOnly}};
    for (const auto &[name, value] : values)
        if (value.isValid())
            dm->ParamByName(QString::fromLatin1(name)).SetValue(value);
    dm->RunQuery();
    // Account numbers come back in ascending order, so expected lists have to be written that way.
    return Numbers(*dm->MainQueryDataset(), "GLNo");
}

// Checks the loaded setup, then three saves: one that succeeds, one that fails as a whole, and one
// whose changes to miscellaneous rows are ignored.
inline void GLSetup(const TDb &Db, TDMAppServerClient &C)
{
    WriteGLRows(Db);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewGLSetup>(&C);
    dm->RefreshGLSetupCDS();
    // Travel type 2 is listed although it has just one of its six setup rows, and bank 2 although
    // it has none.
    QCOMPARE(dm->GLSetupByTTCDS().RecordCount(), 2);
    QCOMPARE(dm->GLSetupByBankCDS().RecordCount(), 2);
    QCOMPARE(dm->GL_Defaults[14], 1300);
    // This is the name of account 1300, not the "Transfer" label of the setup row.
    QCOMPARE(dm->TransferGLName, QStringLiteral("Bank"));
    QCOMPARE(dm->GLSetupMiscCDS().RecordCount(), 2); // 15 listed, not kept
    QCOMPARE(dm->GL_BankDefaults[1].GLNo, 1300);
    QCOMPARE(dm->GL_BankDefaults[1].ConversionGLNo, 1210);
    QCOMPARE(dm->GL_Min, 1000);
    QCOMPARE(dm->GL_Max, 2999);
    QCOMPARE(dm->GL_BalSheet_Max, 2999);
    QCOMPARE(dm->GL_IncomeStmt_Min, 0);
    QCOMPARE(dm->GL_IncomeStmt_Max, 0);

    // Clearing GLNo3 of travel type 1 stores null and writes the other five again.
    TClientDataSet &byTT = dm->GLSetupByTTCDS();
    QVERIFY(Goto(byTT, "SetupNumber", 1));
    QCOMPARE(byTT.FieldByName(QStringLiteral("GLName1"))->AsString(), QStringLiteral("Sales"));
    // Moves the stored account away from the 4000 the module loaded. Without this, a row that was
    // written back would look the same as one that was left alone.
    Db.Exec(QStringLiteral("update GLSetup set GL_LinkNo=5000 where GLSetupType_LinkNo=1 and SetupNumber=1"));
    byTT.Edit();
    byTT.FieldByName(QStringLiteral("GLNo3"))->Clear();
    byTT.Post();
    dm->ApplyUpdates(QStringLiteral("GL Setup"));
    QVERIFY(Db.Value(QStringLiteral("select GL_LinkNo from GLSetup where GLSetupType_LinkNo=3 and SetupNumber=1")).isNull());
    // Type 1 was changed beside the module: the row's own account is written back.
    QCOMPARE(Db.Value(QStringLiteral("select GL_LinkNo from GLSetup where GLSetupType_LinkNo=1 and SetupNumber=1")).toInt(), 4000);
    QCOMPARE(Db.Value(QStringLiteral("select GL_LinkNo from GLSetup where GLSetupType_LinkNo=9 and SetupNumber=1")).toInt(), 1000);

    // A bank without setup rows: nothing of the save is kept.
    dm->RefreshGLSetupCDS();
    QVERIFY(Goto(dm->GLSetupByTTCDS(), "SetupNumber", 1));
    dm->GLSetupByTTCDS().Edit();
    // This change could be saved by itself. It is here to show that the bank's failure in the same
    // ApplyUpdates call undoes it too: type 2 still has 5000 afterwards.
    dm->GLSetupByTTCDS().FieldByName(QStringLiteral("GLNo2"))->SetAsInteger(1000);
    dm->GLSetupByTTCDS().Post();
    QVERIFY(Goto(dm->GLSetupByBankCDS(), "BankNo", 2));
    QVERIFY(dm->GLSetupByBankCDS().FieldByName(QStringLiteral("GLNo1"))->IsNull());
    dm->GLSetupByBankCDS().Edit();
    dm->GLSetupByBankCDS().FieldByName(QStringLiteral("GLNo1"))->SetAsInteger(1300);
    dm->GLSetupByBankCDS().Post();
    QCOMPARE(Raised([&] { dm->ApplyUpdates(QStringLiteral("GL Setup")); }), QStringLiteral("Error Updating G/L Setup"));
    QCOMPARE(Db.Value(QStringLiteral("select GL_LinkNo from GLSetup where GLSetupType_LinkNo=2 and SetupNumber=1")).toInt(), 5000);

    // New or removed miscellaneous rows save nothing.
    dm->RefreshGLSetupCDS();
    dm->GLSetupMiscCDS().Append();
    dm->GLSetupMiscCDS().FieldByName(QStringLiteral("SetupNumber"))->SetAsInteger(3);
    dm->GLSetupMiscCDS().FieldByName(QStringLiteral("GL_LinkNo"))->SetAsInteger(1000);
    dm->GLSetupMiscCDS().Post();
    QVERIFY(Goto(dm->GLSetupMiscCDS(), "SetupNumber", 15));
    dm->GLSetupMiscCDS().Delete();
    dm->ApplyUpdates(QStringLiteral("GL Setup"));
    QCOMPARE(Db.Value(QStringLiteral("select count(*) from GLSetup where GLSetupType_LinkNo=7")).toInt(), 2);
}

inline void WriteGroups(const TDb &Db)
{
    Clear(Db, {QStringLiteral("BranchGroups"), QStringLiteral("BankGroups"), QStringLiteral("GLBranchGroups"),
               QStringLiteral("GLAcctGroups"), QStringLiteral("Groups"), QStringLiteral("GroupType")});
    Db.Exec(QStringLiteral("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (12, 1, 'Bank')"));
    // Each entry holds number, type, name and active flag. Type 12 alone has a GroupType row, yet
    // Groups expects all three groups, so a group whose type has no row must still be listed.
    const QList<QVariantList> groups = {{1, 12, QStringLiteral("Banks"), QStringLiteral("Y")},
                                        {2, 10, QStringLiteral("East"), QStringLiteral("N")},
                                        {3, 1, QStringLiteral("Plain"), QStringLiteral("N")}};
    for (const QVariantList &g : groups)
        Db.Exec(QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, GroupType_LinkNo, Groups, IsActive) values "
                               "(:N, 1, :T, :G, :A)"),
                {{"N", g[0]}, {"T", g[1]}, {"G", g[2]}, {"A", g[3]}});
    for (int bank : {1, 2, 3})
        Db.Exec(QStringLiteral("insert into BankGroups (Groups_LinkNo, Bank_LinkNo, Agency_LinkNo) values (1, :B, 1)"),
                {{"B", bank}});
    Db.Exec(QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) values (2, 1, 1)"));
    Db.Exec(QStringLiteral("insert into GLAcctGroups (Groups_LinkNo, GL_LinkNo, Agency_LinkNo) values (1, 1200, 1)"));
}

// The bank members the user sees, and the names shown.
inline void Groups(const TDb &Db, TDMAppServerClient &C, const QList<qint64> &ExpectedBanks)
{
    // All three banks are members of group 1 in the tables; ExpectedBanks are those the connected
    // user may see. Numbers sorts its result, so the list has to be in ascending order.
    WriteGroups(Db);
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewGroup>(&C);
    dm->PrepareQuery();
    dm->ParamByName(QStringLiteral("recNo")).SetAsLargeInt(3); // one group asked for: all come
    dm->RunQuery();
    TClientDataSet &groups = *dm->MainQueryDataset();
    QCOMPARE(groups.RecordCount(), 3);
    QVERIFY(Goto(groups, "GroupNo", 1));
    // The member datasets follow the current group, so the Goto before this decides whose members
    // are counted.
    QCOMPARE(Numbers(dm->BankGroupsCDS(), "Bank_LinkNo"), ExpectedBanks);
    QCOMPARE(dm->GLAccountGroupsCDS().RecordCount(), 1);
    QVERIFY(Goto(groups, "GroupNo", 2));
    QCOMPARE(groups.FieldByName(QStringLiteral("Groups"))->AsString(), QStringLiteral("East (Inactive)"));
    QVERIFY(Goto(groups, "GroupNo", 3));
    // Group 3 is stored as inactive too, yet its name comes back without the suffix. Besides
    // number and name it differs from group 2 in its type, 1 against 10.
    QCOMPARE(groups.FieldByName(QStringLiteral("Groups"))->AsString(), QStringLiteral("Plain"));

    // Saving an inactive group keeps its stored name.
    QVERIFY(Goto(groups, "GroupNo", 2));
    groups.Edit();
    groups.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("eastern offices"));
    groups.Post();
    dm->ApplyUpdates(QStringLiteral("Groups"));
    // The dataset shows "East (Inactive)", but that suffix is for display. If it were saved with
    // the row, the stored name would change on an edit that touched nothing but the description.
    QCOMPARE(Db.Value(QStringLiteral("select Groups from Groups where GroupNo=2")).toString(), QStringLiteral("East"));
    QCOMPARE(Db.Value(QStringLiteral("select Description from Groups where GroupNo=2")).toString(),
             QStringLiteral("eastern offices"));
}
} // namespace NewSetupChecks
