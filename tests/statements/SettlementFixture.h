#pragma once

#include "setup/SetupFixture.h"

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/TClock.h"
#include "platform/dataset/Params.h"

#include <functional>

// The settlement documents of settlement number 12345678 for the week of
// 4 to 10 March 2024 (the clock is pinned to 15 March), on a database of
// each engine.
//
// Agency 1, branch 1, all validated by AA unless noted (ticket: invoice,
// kind, fare ...):
//   0011000100: 5101 sale, face 500.00, fare 450.00, tax 50.00, card, closed,
//               UDID 5 "CORP"
//   0011000101: 5102 sale of fare -200.00 (commission -20.00), cash
//   0011000102: 5110 sale of 80.00, voided
//   0011000103: 5103 refund of fare +150.00 (commission 15.00), cash
//   0011000104: 5104 refund of no fare and no face value, paid by card;
//               5112 the same ticket again, cash
//   0011000200: 5105 adjustment, face 100.00, commission 10.00, fare 20.00,
//               commission tax 1.00
//   0011000300: 5106 sale of 300.00 (commission 30.00) with conjunction
//               tickets to 0011000302, paid by card but still open; ZZ
//               (no airline profile), international
//   0011000400: 5107 sale of 100.00 (commission 10.00) whose ending ticket
//               0011000999 is a typing error
//   0011000500: 5108 sale of 50.00 (commission 5.00) issued 1 Feb,
//               resubmitted 6 Mar
//   0011000600: 5109 sale issued 5 Mar, resubmitted 20 Mar
//   0011000700: 5111 sale issued 11 Mar
//   0011000800: 5113 two bookings of 10.00 for one passenger
//   0011000900: 5114 sale of 70.00 under settlement number 87654321
// Agency 2: 9101 a sale of 999.00 on ticket 0011000100 under the same
// number and week.
// Agency 3 settles with ticket stock (country version 2) and holds the
// manual range 0022000000 to 0022000099: 3101 an automated sale, 3102 a
// manual sale, 3103 an automated refund, 3104 an exchange, 3105 an
// adjustment, 3106 an automated sale issued 1 Feb and resubmitted 6 Mar.
// Airline profile 501 "American Airlines" (interface id AA, airline 1);
// settlement branch 12345678 "Downtown Office", "1 Main St",
// "Springfield IL 62701".
class TSettlementFixture
{
public:
    static constexpr int Agency = 1;
    static constexpr int OtherAgency = 2;
    static constexpr int ARCNo = 12345678;
    static inline const QDate From{2024, 3, 4};
    static inline const QDate To{2024, 3, 10};
    static inline const QDate Today{2024, 3, 15};

    TSetupDatabases Dbs;
    TTestClock Clock{QDateTime(Today, QTime(10, 0))};

    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }

    // A report data module of the session run over the settlement number
    // and the given days, with further request values.
    template <class DM>
    static std::unique_ptr<DM> Fetch(TSetupSession &S, const QDate &FromDay = From, const QDate &ToDay = To,
                                     const QVariantMap &Params = {})
    {
        auto dm = TDMBaseLocalDatasnap::Create<DM>(S.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(ARCNo);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(FromDay.startOfDay());
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(ToDay.startOfDay());
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            p.ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        return dm;
    }

    void Fill(TSqlEngine E)
    {
        FillBooks([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(E, Sql, P); });
    }

    // The documents through any way of running a statement on the database.
    static void FillBooks(const std::function<void(const QString &Sql, const QVariantMap &Params)> &Run)
    {
        auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
        struct TDoc
        {
            int Agency, Invoice, Number;
            const char *Type;
            QDate Issued;
            int ARC;
            int Booking;
            const char *Ticket, *Ending;
            qint64 Fare, Face, Comm, GST, Tax1;
            const char *PaidByCC, *Status, *AL, *Inter, *Passenger;
            QDate Resubmitted;
        };
        const QDate d5(2024, 3, 5);
        const TDoc docs[] = {
            {1, 1101, 5101, "S", d5, ARCNo, 11011, "0011000100", "", 45000, 50000, 0, 0, 5000, "Y", "C", "AA", "D", "ADAMS/AMY", {}},
            {1, 1102, 5102, "S", d5, ARCNo, 11021, "0011000101", "", -20000, 0, -2000, 0, 0, "N", "C", "AA", "D", "BROWN/BEN", {}},
            {1, 1110, 5110, "S", d5, ARCNo, 11101, "0011000102", "", 8000, 0, 800, 0, 0, "N", "V", "AA", "D", "VOID/VERA", {}},
            {1, 1103, 5103, "R", d5, ARCNo, 11031, "0011000103", "", 15000, 0, 1500, 0, 0, "N", "C", "AA", "D", "CLARK/CARL", {}},
            {1, 1104, 5104, "R", d5, ARCNo, 11041, "0011000104", "", 0, 0, 0, 0, 0, "Y", "C", "AA", "D", "DAVIS/DAN", {}},
            {1, 1112, 5112, "R", d5, ARCNo, 11121, "0011000104", "", 0, 0, 0, 0, 0, "N", "C", "AA", "D", "DAVIS/DAN", {}},
            {1, 1105, 5105, "A", d5, ARCNo, 11051, "0011000200", "", 2000, 10000, 1000, 100, 0, "N", "C", "AA", "D", "", {}},
            {1, 1106, 5106, "S", d5, ARCNo, 11061, "0011000300", "0011000302", 30000, 0, 3000, 0, 0, "Y", "O", "ZZ", "I", "EVANS/EVE", {}},
            {1, 1107, 5107, "S", d5, ARCNo, 11071, "0011000400", "0011000999", 10000, 0, 1000, 0, 0, "N", "C", "AA", "D", "FOX/FAY", {}},
            {1, 1108, 5108, "S", {2024, 2, 1}, ARCNo, 11081, "0011000500", "", 5000, 0, 500, 0, 0, "N", "C", "AA", "D", "GREEN/GUS", {2024, 3, 6}},
            {1, 1109, 5109, "S", d5, ARCNo, 11091, "0011000600", "", 6000, 0, 600, 0, 0, "N", "C", "AA", "D", "HILL/HAL", {2024, 3, 20}},
            {1, 1111, 5111, "S", {2024, 3, 11}, ARCNo, 11111, "0011000700", "", 7000, 0, 700, 0, 0, "N", "C", "AA", "D", "IVES/IDA", {}},
            {1, 1113, 5113, "S", d5, ARCNo, 11131, "0011000800", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "JONES/JO", {}},
            {1, 1113, 5113, "S", d5, ARCNo, 11132, "0011000800", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "JONES/JO", {}},
            {1, 1114, 5114, "S", d5, 87654321, 11141, "0011000900", "", 7000, 0, 700, 0, 0, "N", "C", "AA", "D", "OTHER/NUMBER", {}},
            {2, 9101, 9901, "S", d5, ARCNo, 91011, "0011000100", "", 99900, 0, 0, 0, 0, "N", "C", "AA", "D", "OTHER/AGENCY", {}},
            {3, 3101, 3101, "S", d5, ARCNo, 31011, "0033000001", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/A", {}},
            {3, 3102, 3102, "S", d5, ARCNo, 31021, "0022000005", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/B", {}},
            {3, 3103, 3103, "R", d5, ARCNo, 31031, "0033000002", "", -1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/C", {}},
            {3, 3104, 3104, "S", d5, ARCNo, 31041, "0033000003", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/D", {}},
            {3, 3105, 3105, "A", d5, ARCNo, 31051, "0033000004", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/E", {}},
            {3, 3106, 3106, "S", {2024, 2, 1}, ARCNo, 31061, "0033000005", "", 1000, 0, 0, 0, 0, "N", "C", "AA", "D", "STOCK/F", {2024, 3, 6}},
        };
        QSet<int> invoices;
        for (const TDoc &d : docs) {
            if (!invoices.contains(d.Invoice)) {
                invoices.insert(d.Invoice);
                exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
                                    "InvoiceType_LinkCode, PayStatus_LinkCode, ARC_LinkNo) values (:N, :A, :NUM, 1, :D, :T, "
                                    "'C', :ARC)"),
                     {{"N", d.Invoice}, {"A", d.Agency}, {"NUM", d.Number}, {"D", d.Issued},
                      {"T", QString::fromLatin1(d.Type)}, {"ARC", d.ARC}});
            }
            auto text = [](const char *T) {
                return *T ? QVariant(QString::fromLatin1(T)) : QVariant(QMetaType(QMetaType::QString));
            };
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC, TotalFare, FaceValue, "
                                "CommAmt, GSTAmt, Tax1Amt, RemitAmount, StartingTicketNo, EndingTicketNo, ValidAL, "
                                "Inter_LinkCode, PassengerName, ResubmitDate, TicketType_LinkNo) values (:N, :A, :I, 'A', "
                                ":S, 'O', :CC, :F, :FV, :C, :G, :T1, :R, :TK, :E, :AL, :IL, :P, :RS, 1)"),
                 {{"N", d.Booking}, {"A", d.Agency}, {"I", d.Invoice}, {"S", QString::fromLatin1(d.Status)},
                  {"CC", QString::fromLatin1(d.PaidByCC)}, {"F", d.Fare}, {"FV", d.Face}, {"C", d.Comm},
                  {"G", d.GST}, {"T1", d.Tax1}, {"R", d.Fare - d.Comm}, {"TK", QString::fromLatin1(d.Ticket)},
                  {"E", text(d.Ending)}, {"AL", QString::fromLatin1(d.AL)}, {"IL", QString::fromLatin1(d.Inter)},
                  {"P", text(d.Passenger)},
                  {"RS", d.Resubmitted.isValid() ? QVariant(QDateTime(d.Resubmitted, QTime(9, 30)))
                                                 : QVariant(QMetaType(QMetaType::QDateTime))}});
        }
        exec(QStringLiteral("update Booking set TicketType_LinkNo=2 where BookingNo=31041"));
        exec(QStringLiteral("insert into TicketNumbers (TicketNumbersNo, Agency_LinkNo, StartingTicketNo, "
                            "EndingTicketNo) values (1, 3, '0022000000', '0022000099')"));
        exec(QStringLiteral("insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                            "values (1, 1, 1101, 11011, 5, 'CORP')"));
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                            "AirlineNo) values (501, 1, 'American Airlines', 'V', 'AA', 1)"));
        exec(QStringLiteral("insert into ARCBranch (ARCNo, Agency_LinkNo, Name, Address, CityStZip) values "
                            "(12345678, 1, 'Downtown Office', '1 Main St', 'Springfield IL 62701')"));
    }
};
