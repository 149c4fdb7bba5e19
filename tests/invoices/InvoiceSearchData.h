#pragma once

#include "setup/SetupFixture.h"

// Invoices, bookings, agent bookings and pay details of agency 1 that the
// invoice and booking search tests share (agency 2 holds one invoice that
// must never show).
//
//   invoice 1001 (no. 5001, client 100 "ACME CORP", open, sale, 2026-01-10):
//     booking 11: ticket 0141234567, confirmation ABC123, fare 100.00, agents 200 and 201
//     booking 12: ticket 0149999999, confirmation ABD77, fare 50.00
//   invoice 1002 (no. 5002, client 101 "SMITH JOHN", closed, sale, 2026-02-01):
//     booking 21: ticket 0141234999, confirmation XYZ, fare 70.00, agent 200
//   invoice 1003 (no. 5003, client 100, open, no bookings, 2026-03-01)
//   invoice 1004 (no. 5004, client 101, open): booking 1500 (ticket 0551111111, fare 30.00)
//   invoice 1005 (no. 5005, client 101, voided): booking 2400 (ticket 0552222222, fare 40.00)
//   payment 700: pay details on bookings 11, 12 and 21
template <class TExec> void FillInvoiceSearchRows(TExec Run)
{
    auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
    const QString profile = QStringLiteral(
        "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (:P, :A, :N, :T)");
    exec(profile, {{"P", 100}, {"A", 1}, {"N", "ACME CORP"}, {"T", "C"}});
    exec(profile, {{"P", 101}, {"A", 1}, {"N", "SMITH JOHN"}, {"T", "I"}});
    exec(profile, {{"P", 200}, {"A", 1}, {"N", "AGENT ONE"}, {"T", "A"}});
    exec(profile, {{"P", 201}, {"A", 1}, {"N", "AGENT TWO"}, {"T", "A"}});
    const QString invoice = QStringLiteral(
        "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
        "InvoiceType_LinkCode, IssueDate, Branch_LinkNo) values (:I, :A, :N, :C, :S, 'S', :D, 0)");
    exec(invoice, {{"I", 1001}, {"A", 1}, {"N", 5001}, {"C", 100}, {"S", "O"}, {"D", QDate(2026, 1, 10)}});
    exec(invoice, {{"I", 1002}, {"A", 1}, {"N", 5002}, {"C", 101}, {"S", "C"}, {"D", QDate(2026, 2, 1)}});
    exec(invoice, {{"I", 1003}, {"A", 1}, {"N", 5003}, {"C", 100}, {"S", "O"}, {"D", QDate(2026, 3, 1)}});
    exec(invoice, {{"I", 1004}, {"A", 1}, {"N", 5004}, {"C", 101}, {"S", "O"}, {"D", QDate(2026, 3, 2)}});
    exec(invoice, {{"I", 1005}, {"A", 1}, {"N", 5005}, {"C", 101}, {"S", "V"}, {"D", QDate(2026, 3, 3)}});
    exec(invoice, {{"I", 9001}, {"A", 2}, {"N", 5001}, {"C", 100}, {"S", "O"}, {"D", QDate(2026, 1, 10)}});
    const QString booking = QStringLiteral(
        "insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, ConfirmNo, TotalFare, "
        "CommAmt, SubmitTo_LinkCode, ClientPayStatus_LinkCode, PassengerName, PassengerNameUpper, DepartDate) "
        "values (:B, :A, :I, :T, :C, :F, :M, 'A', :S, :P, :P, :D)");
    auto addBooking = [&](qint64 B, qint64 I, const char *T, const char *C, qint64 F, const char *S, int A = 1) {
        exec(booking, {{"B", B}, {"A", A}, {"I", I}, {"T", T}, {"C", C}, {"F", F}, {"M", F / 10}, {"S", S},
                       {"P", QStringLiteral("PASSENGER %1").arg(B)}, {"D", QDate(2026, 4, 1)}});
    };
    addBooking(11, 1001, "0141234567", "ABC123", 10000, "O");
    addBooking(12, 1001, "0149999999", "ABD77", 5000, "O");
    addBooking(21, 1002, "0141234999", "XYZ", 7000, "C");
    addBooking(1500, 1004, "0551111111", "QQ1", 3000, "O");
    addBooking(2400, 1005, "0552222222", "QQ2", 4000, "O");
    addBooking(9011, 9001, "0141234567", "ABC123", 10000, "O", 2);
    const QString agent = QStringLiteral(
        "insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, Agent_LinkNo, "
        "AgentStatus_LinkCode, Action_LinkCode) values (:K, 1, :B, :I, :G, 'I', 'B')");
    exec(agent, {{"K", 1}, {"B", 11}, {"I", 1001}, {"G", 200}});
    exec(agent, {{"K", 2}, {"B", 11}, {"I", 1001}, {"G", 201}});
    exec(agent, {{"K", 3}, {"B", 21}, {"I", 1002}, {"G", 200}});
    const QString payDtl = QStringLiteral(
        "insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, Amount) "
        "values (:K, 1, 700, :I, :B, :M)");
    exec(payDtl, {{"K", 1}, {"I", 1001}, {"B", 11}, {"M", 1000}});
    exec(payDtl, {{"K", 2}, {"I", 1001}, {"B", 12}, {"M", 1000}});
    exec(payDtl, {{"K", 3}, {"I", 1002}, {"B", 21}, {"M", 1000}});
}

inline void FillInvoiceSearchData(TSetupDatabases &Dbs, TSqlEngine E)
{
    FillInvoiceSearchRows([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(E, Sql, P); });
}
