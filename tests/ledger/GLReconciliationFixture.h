#pragma once

#include "../setup/SetupFixture.h"

#include <QDate>

#include <tuple>

// A small book of March 2024 for the G/L reconciliation: payments of every
// kind with and without entries, deposits, payables, invoices with their
// bookings and payment details, entries on the control accounts without a
// payment, and a second agency's records.
namespace GLReconciliationFixture
{
constexpr int Agency = 861;
constexpr int OtherAgency = 862;

struct TPayment
{
    int No, Agency, Type, Method, Profile, Bank;
    qint64 Amount, Equiv;
    QDate Date;
    int JE = 0;
};
inline void AddPayment(TSetupDatabases &Dbs, TSqlEngine E, const TPayment &P)
{
    Dbs.Exec(E,
             QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                            "Profile_LinkNo, Bank_LinkNo, Amount, EquivAmount, AppExCr, PaymentDate, "
                            "JERecord_LinkNo) values (:N, :A, :T, :M, :P, :B, :AM, :EQ, 0, :D, :J)"),
             {{"N", P.No},
              {"A", P.Agency},
              {"T", P.Type},
              {"M", P.Method},
              {"P", P.Profile},
              {"B", P.Bank},
              {"AM", P.Amount},
              {"EQ", P.Equiv},
              {"D", P.Date.startOfDay()},
              {"J", P.JE ? QVariant(qint64(P.JE)) : QVariant(QMetaType(QMetaType::LongLong))}});
}
inline void Fill(TSetupDatabases &Dbs, TSqlEngine E)
{
    for (auto [no, agency, type] : {std::tuple{1, Agency, "C"}, std::tuple{2, Agency, "V"},
                                    std::tuple{3, Agency, "O"}, std::tuple{4, Agency, "A"},
                                    std::tuple{11, OtherAgency, "O"}, std::tuple{12, OtherAgency, "C"}})
        Dbs.Exec(E,
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode) values "
                                "(:N, :A, :T)"),
                 {{"N", no}, {"A", agency}, {"T", QString::fromLatin1(type)}});
    for (auto [no, day] : {std::pair{501, 5}, std::pair{502, 6}})
        Dbs.Exec(E,
                 QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) values "
                                "(:N, :A, 1, :C)"),
                 {{"N", no}, {"A", Agency}, {"C", QDate(2024, 3, day)}});
    // Client, vendor and ARC balances, operating payables and bank 1's
    // account; income from 4000. Only this agency wants a branch on
    // every entry.
    for (auto [type, no, agency, gl] : {std::tuple{7, 1, Agency, 1200}, std::tuple{7, 2, Agency, 2100},
                                        std::tuple{7, 3, Agency, 1300}, std::tuple{7, 5, Agency, 2500},
                                        std::tuple{5, 1, Agency, 1010}, std::tuple{7, 1, OtherAgency, 1200}})
        Dbs.Exec(E,
                 QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) "
                                "values (:T, :N, :A, :G)"),
                 {{"T", type}, {"N", no}, {"A", agency}, {"G", gl}});
    for (int agency : {Agency, OtherAgency})
        Dbs.Exec(E,
                 QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                "PostRule, Name) values (:N, :A, 4, 4000, 4999, -1, 'Sales')"),
                 {{"N", agency}, {"A", agency}});
    Dbs.Exec(E,
             QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values "
                            "(1036, :A, 'ForceJEBranch', 'Y')"),
             {{"A", Agency}});
    // 503: a vendor payment's entry on client balances; 601-604 without
    // payment: client balances, client balances netting to nothing,
    // bank, vendor and ARC balances; 605 the other agency's.
    int line = 0;
    for (auto [je, agency, day, gl, debit, credit] :
         {std::tuple{503, Agency, 14, 1200, 400, 0}, std::tuple{601, Agency, 12, 1200, 100, 0},
          std::tuple{601, Agency, 12, 4000, 0, 100}, std::tuple{602, Agency, 13, 1200, 50, 0},
          std::tuple{602, Agency, 13, 1200, 0, 50}, std::tuple{603, Agency, 13, 1010, 70, 0},
          std::tuple{604, Agency, 15, 2100, 10, 0}, std::tuple{604, Agency, 15, 1300, 0, 10},
          std::tuple{605, OtherAgency, 12, 1200, 30, 0}, std::tuple{605, OtherAgency, 12, 4000, 0, 30},
          // Payables' entries: off and on operating payables.
          std::tuple{608, Agency, 11, 5000, 100, 0}, std::tuple{609, Agency, 11, 2500, 0, 900},
          // Payments' entries: a payable paid by check, an EFT receipt
          // short on the bank, a withdrawal off the bank, cash paid out.
          std::tuple{610, Agency, 16, 1010, 0, 900}, std::tuple{610, Agency, 16, 5000, 900, 0},
          std::tuple{611, Agency, 17, 1010, 500, 0}, std::tuple{611, Agency, 17, 1200, 0, 500},
          std::tuple{612, Agency, 18, 5000, 200, 0}, std::tuple{614, Agency, 19, 1010, 0, 50},
          // Vendors paid by "other": against and with the vendor balance.
          std::tuple{615, Agency, 22, 2100, 500, 0}, std::tuple{616, Agency, 22, 2100, 0, 500}}) {
        if (Dbs.Value(E, QStringLiteral("select count(*) from JE where JERecordNo=:N"), {{"N", je}}).toInt() == 0)
            Dbs.Exec(E,
                     QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) "
                                    "values (:N, :A, 1, :C)"),
                     {{"N", je}, {"A", agency}, {"C", QDate(2024, 3, day)}});
        Dbs.Exec(E,
                 QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                                "DebitAmount, CreditAmount) values (:N, :A, :J, :G, :D, :C)"),
                 {{"N", ++line}, {"A", agency}, {"J", je}, {"G", gl}, {"D", qint64(debit)}, {"C", qint64(credit)}});
    }
    const QDate m5(2024, 3, 5), m7(2024, 3, 7), m8(2024, 3, 8);
    for (const TPayment &p : {
             // A client check receipt with its entry.
             TPayment{101, Agency, 1, 2, 1, 1, 10000, 10000, m5, 501},
             // Paid to an "O" profile by "other" without an entry.
             TPayment{102, Agency, 2, 4, 3, 1, 5000, 5000, m7},
             // Details one cent short, and one cent over.
             TPayment{103, Agency, 1, 2, 1, 2, 10000, 10000, m5},
             TPayment{104, Agency, 1, 2, 1, 1, 10000, 10000, m5},
             // A cash receipt whose entry is a day later.
             TPayment{105, Agency, 1, 1, 1, 1, 3000, 3000, m5, 502},
             // An agent's receipt without equivalent amount.
             TPayment{107, Agency, 1, 1, 4, 1, 500, 0, m7},
             // A client receipt with nothing applied.
             TPayment{108, Agency, 1, 2, 1, 1, 700, 700, m8},
             // A vendor paid by "other" through client balances.
             TPayment{112, Agency, 2, 4, 2, 1, 400, 400, QDate(2024, 3, 14), 503},
             // Paying payables with and without an entry.
             TPayment{113, Agency, 2, 2, 3, 1, -900, -900, QDate(2024, 3, 16), 610},
             TPayment{114, Agency, 2, 2, 3, 1, -300, -300, QDate(2024, 3, 16)},
             TPayment{115, Agency, 1, 6, 1, 1, 600, 600, QDate(2024, 3, 17), 611},
             TPayment{116, Agency, 4, 1, 0, 1, 200, 200, QDate(2024, 3, 18), 612},
             TPayment{118, Agency, 2, 1, 3, 1, -50, -50, QDate(2024, 3, 19), 614},
             // A card receipt a day after its invoice, short of the fare.
             TPayment{119, Agency, 1, 3, 1, 1, 1900, 1900, QDate(2024, 3, 22)},
             // Two vendor payments of one booking, one with a submit-to.
             TPayment{120, Agency, 2, 4, 2, 1, 500, 500, QDate(2024, 3, 22), 616},
             TPayment{121, Agency, 2, 4, 2, 1, 500, 500, QDate(2024, 3, 22), 615},
             // After the range.
             TPayment{109, Agency, 2, 4, 3, 1, 800, 800, QDate(2024, 4, 2)},
             TPayment{110, Agency, 1, 1, 1, 1, 2500, 2500, QDate(2024, 3, 20)},
             // Deposits: with details, without, and after the range.
             TPayment{301, Agency, 3, 1, 0, 1, 23500, 23500, QDate(2024, 3, 10)},
             TPayment{302, Agency, 3, 1, 0, 1, 700, 700, QDate(2024, 3, 9)},
             TPayment{303, Agency, 3, 1, 0, 1, 2500, 2500, QDate(2024, 4, 3)},
             // The other agency's.
             TPayment{106, OtherAgency, 2, 4, 11, 1, 900, 900, m7},
             TPayment{111, OtherAgency, 1, 1, 12, 2, 4000, 4000, m5},
         })
        AddPayment(Dbs, E, p);
    for (auto [payable, je, payment] : {std::tuple{701, 0, 0}, std::tuple{702, 608, 114}, std::tuple{703, 609, 113}})
        Dbs.Exec(E,
                 QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, CreationDate, "
                                "JERecord_LinkNo, Payment_LinkNo) values (:N, :A, 1, :C, :J, :P)"),
                 {{"N", payable},
                  {"A", Agency},
                  {"C", QDate(2024, 3, 11).startOfDay()},
                  {"J", je ? QVariant(qint64(je)) : QVariant(QMetaType(QMetaType::LongLong))},
                  {"P", payment ? QVariant(qint64(payment)) : QVariant(QMetaType(QMetaType::LongLong))}});
    Dbs.Exec(E, QStringLiteral("update Payment set SubmitTo_LinkCode='V' where PaymentNo=120"));
    // 801 owed on both sides and paid by nobody; 802 with a submit-to
    // "S" booking of no remit.
    for (int invoice : {801, 802})
        Dbs.Exec(E,
                 QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, IssueDate, InvoiceNumber) values (:N, :A, :D, :NUM)"),
                 {{"N", invoice}, {"A", Agency}, {"D", QDate(2024, 3, 21)}, {"NUM", invoice}});
    for (auto [booking, invoice, client, vendor, submit, fare, remit] :
         {std::tuple{901, 801, "C", "C", "V", 1000, 800}, std::tuple{902, 802, "C", "C", "S", 2000, 0},
          std::tuple{903, 802, "", "O", "V", 0, 500}})
        Dbs.Exec(E,
                 QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, SubmitTo_LinkCode, TotalFare, "
                                "RemitAmount) values (:N, :A, :I, :C, :V, :S, :F, :R)"),
                 {{"N", booking},
                  {"A", Agency},
                  {"I", invoice},
                  {"C", *client ? QVariant(QString::fromLatin1(client)) : QVariant(QMetaType(QMetaType::QString))},
                  {"V", QString::fromLatin1(vendor)},
                  {"S", QString::fromLatin1(submit)},
                  {"F", qint64(fare)},
                  {"R", qint64(remit)}});
    for (auto [no, payment, booking, side, cents] :
         {std::tuple{51, 119, 902, "C", 1900}, std::tuple{52, 120, 903, "V", 500}, std::tuple{53, 121, 903, "V", 500}})
        Dbs.Exec(E,
                 QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:N, :A, :P, 802, :B, :S, :C)"),
                 {{"N", no}, {"A", Agency}, {"P", payment}, {"B", booking}, {"S", QString::fromLatin1(side)},
                  {"C", qint64(cents)}});
    int dtl = 0;
    for (auto [payment, cents] : {std::pair{101, 10000}, std::pair{103, 9999}, std::pair{104, 10001},
                                  std::pair{105, 3000}, std::pair{110, 2500}, std::pair{112, 400}, std::pair{115, 600}})
        Dbs.Exec(E,
                 QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, "
                                "ProfileType_LinkCode, Amount) values (:N, :A, :P, 'C', :C)"),
                 {{"N", ++dtl}, {"A", Agency}, {"P", payment}, {"C", qint64(cents)}});
    for (auto [deposit, receipt] : {std::pair{301, 101}, std::pair{301, 104}, std::pair{301, 105},
                                    std::pair{301, 107}, std::pair{303, 110}})
        Dbs.Exec(E,
                 QStringLiteral("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, "
                                "Receipt_LinkNo) values (:N, :A, :D, :R)"),
                 {{"N", ++dtl}, {"A", Agency}, {"D", deposit}, {"R", receipt}});
}
} // namespace GLReconciliationFixture
