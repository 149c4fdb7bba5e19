#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

// The books the financial modeling report and the download and processing
// log read, written through any way of running a statement, for an agency
// and (with other figures that must never show) a second one.
namespace PeriodReportBooks
{
using TExec = std::function<void(const QString &Sql, const QVariantMap &Params)>;

inline QVariant NoValue(QMetaType::Type Type)
{
    return QVariant(QMetaType(Type));
}

// January 2026. Travel types 1 "Air" (air category) and 2 "Hotel"; their
// sales accounts (setup type 1) 4000 Air Sales (model category 1 "Air") and
// 4100 Hotel Sales (2 "Hotel"), air cost of sales (type 2) 5000 (category
// 1), hotel commission (type 3) 4200 (category 2). Entries: air sales
// 1,000.00, air cost 900.00, hotel commission 150.00, an unposted hotel sale
// 200.00 (counts with pseudo post only), rent 300.00 (fixed, 22 "Rent And
// Occupancy"), supplies 45.50 (variable, 26 "Office Supplies"), postage
// 10.00 (variable, no category); outside: a February air sale, a budget
// entry. Invoices: 1 (branch 1) air 1,000.00 with two segments and hotel
// 200.00; 2 (branch 2) air 500.00 with one segment, a voided air booking
// and a commission-tracking hotel booking paid on 20 Jan; a voided invoice,
// a refund and a February invoice do not count. 10 employees, 4 sales
// agents, 5 terminals, 2,000 square feet. A rail booking on invoice 1
// counts nowhere: its sales account 4300 has no model category. Scale
// multiplies every amount (another agency's books, which must never show).
inline void FillFinMod(const TExec &Exec, int Agency, qint64 Scale = 1)
{
    const int k = Agency * 100;
    const QVariantMap a{{"A", Agency}};
    for (const char *table : {"GLSetup", "GL", "GLCategory"})
        Exec(QStringLiteral("delete from %1 where Agency_LinkNo=:A").arg(QString::fromLatin1(table)), a);
    Exec(QStringLiteral("delete from TravelType where Agency_LinkNo=:A and TravelTypeNo in (1, 2, 3)"), a);
    Exec(QStringLiteral("delete from Branch where Agency_LinkNo=:A and BranchNo in (1, 2)"), a);
    Exec(QStringLiteral("delete from Vesko_Settings where Agency_LinkNo=:A and FieldNo in (1001, 1002, 1004, 1005)"), a);
    for (auto [no, setting] : {std::pair{1001, "10"}, std::pair{1002, "4"}, std::pair{1004, "5"}, std::pair{1005, "2000"}})
        Exec(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                            "AppType_LinkNo) values (:N, :A, 'Size', :V, 1)"),
             {{"N", no}, {"A", Agency}, {"V", QString::fromLatin1(setting)}});
    for (auto [branch, glBranch] : {std::pair{1, 10}, std::pair{2, 20}})
        Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (:B, :A, :N, :G)"),
             {{"B", branch}, {"A", Agency}, {"N", QStringLiteral("Branch %1").arg(branch)}, {"G", glBranch}});
    for (auto [no, category, name] : {std::tuple{1, 1, "Air"}, std::tuple{2, 2, "Hotel"}, std::tuple{3, 5, "Rail"}})
        Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                            "values (:N, :A, :C, :T)"),
             {{"N", no}, {"A", Agency}, {"C", category}, {"T", QString::fromLatin1(name)}});
    for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{4, 4000, 4999, -1},
                                        std::array{5, 5000, 5999, 1}, std::array{6, 6000, 6999, 1}})
        Exec(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule, "
                            "Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
             {{"N", type}, {"A", Agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
    struct TAccount
    {
        int No;
        const char *Name;
        int Category;
        const char *ExpType;
    };
    for (const TAccount &g : {TAccount{1000, "Cash", 0, ""}, TAccount{4000, "Air Sales", 1, ""},
                              TAccount{4100, "Hotel Sales", 2, ""}, TAccount{4200, "Hotel Commission", 2, ""},
                              TAccount{5000, "Air Cost", 1, ""}, TAccount{6000, "Rent", 22, "F"},
                              TAccount{6100, "Supplies", 26, "V"}, TAccount{6200, "Postage", 0, "V"},
                              TAccount{4300, "Rail Sales", 0, ""}})
        Exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance, "
                            "Category_LinkNo, ExpType) values (:G, :A, :N, 'D', 'Y', 0, :C, :E)"),
             {{"G", g.No},
              {"A", Agency},
              {"N", QString::fromLatin1(g.Name)},
              {"C", g.Category ? QVariant(g.Category) : NoValue(QMetaType::Int)},
              {"E", *g.ExpType ? QVariant(QString::fromLatin1(g.ExpType)) : NoValue(QMetaType::QString)}});
    for (auto [type, travelType, gl] :
         {std::tuple{1, 1, 4000}, std::tuple{1, 2, 4100}, std::tuple{2, 1, 5000}, std::tuple{3, 2, 4200},
          std::tuple{1, 3, 4300}})
        Exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values "
                            "(:T, :S, :A, :G)"),
             {{"T", type}, {"S", travelType}, {"A", Agency}, {"G", gl}});

    struct TEntry
    {
        int No, Type;
        QDate Created;
        bool Posted;
        int Debit, Credit, GLBranch;
        qint64 Cents;
    };
    const TEntry entries[] = {
        {1, 1, {2026, 1, 5}, true, 1000, 4000, 10, 100000},  {2, 1, {2026, 1, 6}, true, 5000, 1000, 10, 90000},
        {3, 1, {2026, 1, 7}, true, 1000, 4200, 20, 15000},   {4, 1, {2026, 1, 8}, false, 1000, 4100, 20, 20000},
        {5, 2, {2026, 1, 9}, true, 6000, 1000, 10, 30000},   {6, 1, {2026, 1, 31}, true, 6100, 1000, 20, 4550},
        {7, 1, {2026, 1, 12}, true, 6200, 1000, 10, 1000},   {8, 1, {2026, 2, 1}, true, 1000, 4000, 10, 500000},
        {9, 5, {2026, 1, 15}, true, 1000, 4000, 10, 800000},
    };
    for (const TEntry &e : entries) {
        Exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks, "
                            "PostedByBranch) values (:N, :A, :T, :C, :P, 'Model', 'N')"),
             {{"N", k + e.No},
              {"A", Agency},
              {"T", e.Type},
              {"C", e.Created},
              {"P", e.Posted ? QVariant(e.Created) : NoValue(QMetaType::QDate)}});
        for (auto [line, gl, debit] : {std::tuple{1, e.Debit, true}, std::tuple{2, e.Credit, false}})
            Exec(QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                                "DebitAmount, CreditAmount, IndexNo) values (:D, :A, :B, :N, :G, :DA, :CA, :I)"),
                 {{"D", (k + e.No) * 10 + line},
                  {"A", Agency},
                  {"B", e.GLBranch},
                  {"N", k + e.No},
                  {"G", gl},
                  {"DA", debit ? QVariant(e.Cents * Scale) : NoValue(QMetaType::LongLong)},
                  {"CA", debit ? NoValue(QMetaType::LongLong) : QVariant(e.Cents * Scale)},
                  {"I", line}});
    }

    struct TInvoice
    {
        int No, Branch;
        QDate Issued;
        const char *Type, *Status;
    };
    for (const TInvoice &i : {TInvoice{1, 1, {2026, 1, 10}, "S", "O"}, TInvoice{2, 2, {2026, 1, 31}, "S", "C"},
                              TInvoice{3, 1, {2026, 1, 11}, "S", "V"}, TInvoice{4, 1, {2026, 1, 12}, "R", "O"},
                              TInvoice{5, 1, {2026, 2, 1}, "S", "O"}})
        Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
                            "InvoiceType_LinkCode, PayStatus_LinkCode) values (:N, :A, :NUM, :B, :D, :T, :S)"),
             {{"N", k + i.No},
              {"NUM", k + i.No},
              {"A", Agency},
              {"B", i.Branch},
              {"D", i.Issued},
              {"T", QString::fromLatin1(i.Type)},
              {"S", QString::fromLatin1(i.Status)}});
    struct TBooking
    {
        int No, Invoice, TravelType;
        qint64 Fare;
        const char *SubmitTo, *ClientStatus;
        int Segments;
    };
    const TBooking bookings[] = {
        {1, 1, 1, 100000, "A", "O", 2}, {2, 1, 2, 20000, "S", "O", 0}, {3, 2, 1, 50000, "S", "O", 1},
        {4, 2, 1, 30000, "S", "V", 1},  {5, 2, 2, 15000, "C", "O", 0}, {6, 3, 1, 70000, "A", "O", 1},
        {7, 4, 1, 60000, "A", "O", 0},  {8, 5, 1, 90000, "A", "O", 1}, {9, 1, 3, 8000, "S", "O", 1},
    };
    for (const TBooking &b : bookings) {
        Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, "
                            "TotalFare, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values "
                            "(:N, :A, :I, :T, :F, :S, :C, 'O')"),
             {{"N", k + b.No},
              {"A", Agency},
              {"I", k + b.Invoice},
              {"T", b.TravelType},
              {"F", b.Fare * Scale},
              {"S", QString::fromLatin1(b.SubmitTo)},
              {"C", QString::fromLatin1(b.ClientStatus)}});
        for (int s = 1; s <= b.Segments; ++s)
            Exec(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo) values "
                                "(:N, :A, :I, :B)"),
                 {{"N", (k + b.No) * 10 + s}, {"A", Agency}, {"I", k + b.Invoice}, {"B", k + b.No}});
    }
    Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, SubmitTo_LinkCode, Amount) values "
                        "(:N, :A, :D, 'C', 1500)"),
         {{"N", k + 1}, {"A", Agency}, {"D", QDateTime(QDate(2026, 1, 20), QTime(15, 30))}});
    Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                        "ProfileType_LinkCode, Amount) values (:N, :A, :P, :I, :B, 'V', 1500)"),
         {{"N", k + 1},
          {"P", k + 1}, {"A", Agency}, {"I", k + 2}, {"B", k + 5}});
}

// Interface log entries of 1-3 March 2026: a download of record ABC123
// (interface record 1, sequence 0001) and its invoice, a tax note of record
// 2 (0002), a download the evening before, an entry exactly at midnight
// after 2 March with category 12, one of category -1 and a long booking
// message. Without AllEntries only the invoice entry (for another agency).
inline void FillInterfaceLog(const TExec &Exec, int Agency, bool AllEntries = true)
{
    const int k = Agency * 100;
    for (auto [no, seq] : {std::pair{1, "0001"}, std::pair{2, "0002"}})
        Exec(QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, GDSSeqNo, RecLoc, IF_Type, Time_Stamp) "
                            "values (:N, :A, :S, 'ABC123', 1, :T)"),
             {{"N", k + no}, {"A", Agency}, {"S", QString::fromLatin1(seq)}, {"T", QDateTime(QDate(2026, 3, 2), QTime(8, 0))}});
    struct TEntry
    {
        int No;
        QDateTime Stamp;
        qint64 Source;
        int Category;
        const char *Msg;
        int Interface;
    };
    const TEntry entries[] = {
        {1, {{2026, 3, 2}, {8, 0}}, 0, 4, "Record ABC123 downloaded", 1},
        {2, {{2026, 3, 2}, {8, 0}}, 1, 1, "Invoice 1001 created", 2},
        {3, {{2026, 3, 2}, {9, 30}}, 1, 5, "Tax XT missing, taken as 0.00", 2},
        {4, {{2026, 3, 1}, {23, 59, 59}}, 0, 0, "Download started", 0},
        {5, {{2026, 3, 3}, {0, 0}}, 2, 12, "Entry of an unknown category", 0},
        {6, {{2026, 3, 2}, {7, 0}}, 0, 2,
         "Booking 2 of record ABC123 has no vendor: the vendor profile was not found by its interface id and the "
         "booking was written without one",
         1},
        {7, {{2026, 3, 2}, {12, 0}}, 1, -1, "Entry below the first category", 1},
    };
    for (const TEntry &e : entries) {
        if (!AllEntries && e.No != 2)
            continue;
        Exec(QStringLiteral("insert into Interface_Msg (RecNo, Agency_LinkNo, Time_Stamp, Msg_Source, Msg_Type, "
                            "Msg_Category, Msg, RecLoc, InvoiceNo, Interface_LinkNo) values (:N, :A, :T, :S, 1, :C, :M, "
                            "'ABC123', :I, :L)"),
             {{"N", k + e.No},
              {"A", Agency},
              {"T", e.Stamp},
              {"S", e.Source},
              {"C", e.Category},
              {"M", QString::fromLatin1(e.Msg)},
              {"I", e.Category == 1 ? QVariant(qint64(1001)) : NoValue(QMetaType::LongLong)},
              {"L", e.Interface ? QVariant(qint64(k + e.Interface)) : NoValue(QMetaType::LongLong)}});
    }
}
} // namespace PeriodReportBooks
