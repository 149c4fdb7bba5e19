/*
 * Fills the tables behind the agent reports with two separate sets of rows, handing SQL text and
 * bound values to a callback from the caller, so nothing here depends on a connection. Within each
 * set the order is profiles, invoices, bookings, then the agents' shares, because later rows name
 * earlier ones by number. Those numbers are fixed and do not overlap between the two sets; just
 * the agency is chosen by the caller. Filling one set for a second agency in the same database
 * would therefore repeat its row numbers.
 */
#pragma once

#include "AgencyReportRows.h"

#include <QDate>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <tuple>

// The books of the agent report tests, for any agency: the activity's
// bookings of Adams and Brown, and the statement's commission items and
// adjustments; OtherAgency holds rows that never show.
namespace AgentReportBooks
{
using TExec = std::function<void(const QString &Sql, const QVariantMap &Params)>;

// NameUpper is derived from Name, so the two columns agree for every row. fromLatin1 reads one
// byte as one character, so the names in the lists have to stay Latin-1. No Agency row is inserted
// here.
inline void Profiles(const TExec &Exec, std::initializer_list<AgencyReportRows::TProfileRow> Rows)
{
    for (const AgencyReportRows::TProfileRow &p : Rows)
        Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, NameUpper, ProfileType_LinkCode) "
                            "values (:N, :A, :NAME, :UP, :T)"),
             {{"N", p.No}, {"A", p.Agency}, {"NAME", QString::fromLatin1(p.Name)},
              {"UP", QString::fromLatin1(p.Name).toUpper()}, {"T", QString::fromLatin1(p.Type)}});
}

inline void FillActivity(const TExec &Run, int Agency, int OtherAgency)
{
    // The two updates below spell 8103 and 8104 out in their SQL, so changing this constant alone
    // would leave them pointing at another row.
    const int Adams = 8103;
    // A std::function cannot carry a default argument; this wrapper lets statements without values
    // leave the map out. It holds Run by reference, so it must not outlive the call.
    auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
    Profiles(Run, {{8101, Agency, "Activity Client", "C"}, {8102, Agency, "Air Vendor", "V"},
                  {Adams, Agency, "Agent Adams", "A"}, {8104, Agency, "Agent Brown", "A"},
                  {8120, OtherAgency, "Far Client", "C"}, {8121, OtherAgency, "Far Agent", "A"}});
    exec(QStringLiteral("update Profile set InterfaceID='ADAMS', FirstName='Ann', LastName='Adams' where ProfileNo=8103"));
    exec(QStringLiteral("update Profile set InterfaceID='BROWN', FirstName='Bob', LastName='Brown' where ProfileNo=8104"));
    // Two of the agency's invoices fall in May 2026, the period TAgentDialogFixture sets, and
    // 81003 of 1 July falls outside it. Number 7101 of 10 May occurs in both agencies, so a lookup
    // by invoice number needs the agency too.
    const struct
    {
        int No, Agency, Client, Number;
        QDate Issued;
    } invoices[] = {{81001, Agency, 8101, 7101, {2026, 5, 10}},
                    {81002, Agency, 8101, 7102, {2026, 5, 12}},
                    {81003, Agency, 8101, 7103, {2026, 7, 1}},
                    {81201, OtherAgency, 8120, 7101, {2026, 5, 10}}};
    for (const auto &i : invoices)
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                            "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values (:N, :A, :C, :NUM, 1, :D, 'S', "
                            "'O')"),
             {{"N", i.No}, {"A", i.Agency}, {"C", i.Client}, {"NUM", i.Number}, {"D", i.Issued}});
    // A booking number is its invoice number with one digit added: 81001 and 1 give 810011.
    // Booking 810021 gets no agent item below, so an inner join to AgentBkg drops it.
    const struct
    {
        int No, Agency, Invoice;
        qint64 Fare, Comm;
        const char *SubmitTo;
    } bookings[] = {{810011, Agency, 81001, 10001, 1001, "A"},
                    {810012, Agency, 81001, 20000, 2000, "S"},
                    {810021, Agency, 81002, 5000, 500, "A"},
                    {810031, Agency, 81003, 7000, 700, "A"},
                    {812011, OtherAgency, 81201, 9900, 990, "A"}};
    for (const auto &b : bookings)
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                            "CommAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                            "ClientPaidByCC, TravelType_LinkNo) values (:N, :A, :I, 8102, :F, :C, 0, :S, 'O', 'O', 'N', "
                            "1)"),
             {{"N", b.No}, {"A", b.Agency}, {"I", b.Invoice}, {"F", b.Fare}, {"C", b.Comm},
              {"S", QString::fromLatin1(b.SubmitTo)}});
    // The odd commission of 1001 on booking 810011 is split into 500 for Adams and 501 for Brown,
    // so the shares add up exactly. On 810012 and 810031 Adams holds half, 1000 of 2000 and 350 of
    // 700, and the rest goes to nobody. Invoice repeats the booking's own invoice, so the two have
    // to change together.
    const struct
    {
        int No, Agency, Booking, Invoice, Agent;
        qint64 Amount;
    } items[] = {{1, Agency, 810011, 81001, Adams, 500},
                 {2, Agency, 810011, 81001, 8104, 501},
                 {3, Agency, 810012, 81001, Adams, 1000},
                 {4, Agency, 810031, 81003, Adams, 350},
                 {5, OtherAgency, 812011, 81201, 8121, 99}};
    for (const auto &i : items)
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, Amount, AgentStatus_LinkCode) values (:N, :A, :B, :I, :AG, :AM, 'I')"),
             {{"N", i.No}, {"A", i.Agency}, {"B", i.Booking}, {"I", i.Invoice}, {"AG", i.Agent}, {"AM", i.Amount}});
}

// Adams and Brown bear the same names and ids as in FillActivity but other numbers, so with both
// sets in one agency a name no longer picks out one agent. Adams has items and adjustments, Brown
// an item alone, Clark an adjustment alone: a statement that starts from just one of the two
// tables loses an agent.
inline void FillStatement(const TExec &Run, int Agency, int OtherAgency)
{
    auto exec = [&Run](const QString &Sql, const QVariantMap &P = {}) { Run(Sql, P); };
    Profiles(Run, {{8201, Agency, "Statement Client", "C"}, {8202, Agency, "Sea Vendor", "V"},
                  {8203, Agency, "Agent Adams", "A"}, {8204, Agency, "Agent Brown", "A"},
                  {8205, Agency, "Agent Clark", "A"}, {8220, OtherAgency, "Far Agent", "A"}});
    for (const auto &[no, id] : {std::pair{8203, "ADAMS"}, std::pair{8204, "BROWN"}, std::pair{8205, "CLARK"}})
        exec(QStringLiteral("update Profile set InterfaceID=:ID where ProfileNo=:N"),
             {{"ID", QString::fromLatin1(id)}, {"N", no}});
    for (const auto &[no, number, day] : {std::tuple{82001, 7201, 10}, std::tuple{82002, 7202, 12}})
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                            "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) values (:N, :A, 8201, :NUM, 1, :D, 'S', "
                            "'O')"),
             {{"N", no}, {"A", Agency}, {"NUM", number}, {"D", QDate(2026, 5, day)}});
    const struct
    {
        int No, Invoice;
        qint64 Fare, Comm;
        const char *SubmitTo, *Ticket, *Confirm, *Passenger;
        int TravelType;
    } bookings[] = {{820011, 82001, 10000, 1000, "A", "0011234567", "CONF-A", "SMITH/JOHN", 1},
                    {820012, 82001, 20000, 2000, "S", "12345", "CONF-SHORT", "SMITH/JANE", 77},
                    {820021, 82002, 5000, 500, "S", "", "CONF-B", "JONES/AMY", 1}};
    for (const auto &b : bookings)
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                            "CommAmt, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                            "ClientPaidByCC, TravelType_LinkNo, StartingTicketNo, ConfirmNo, PassengerName, DepartDate) "
                            "values (:N, :A, :I, 8202, :F, :C, 0, :S, 'O', 'O', 'N', :TT, :T, :CN, :P, :D)"),
             {{"N", b.No}, {"A", Agency}, {"I", b.Invoice}, {"F", b.Fare}, {"C", b.Comm},
              {"S", QString::fromLatin1(b.SubmitTo)}, {"TT", b.TravelType}, {"T", QString::fromLatin1(b.Ticket)},
              {"CN", QString::fromLatin1(b.Confirm)}, {"P", QString::fromLatin1(b.Passenger)},
              {"D", QDate(2026, 6, 1)}});
    // Amount is the booking's commission times Rate over 10000: 1000 at 1500 gives 150, 2000 at
    // 1500 gives 300, 500 at 2000 gives 100. Change a commission above and the amount here has to
    // follow.
    const struct
    {
        int No, Booking, Invoice, Agent;
        qint64 Amount;
        int Rate;
        const char *Status, *Remarks;
    } items[] = {{11, 820011, 82001, 8203, 150, 1500, "I", "Split sale"},
                 {12, 820012, 82001, 8203, 300, 1500, "O", ""},
                 {13, 820021, 82002, 8204, 100, 2000, "I", ""}};
    for (const auto &i : items)
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, Amount, Rate, AgentStatus_LinkCode, Remarks) values (:N, :A, :B, :I, :AG, "
                            ":AM, :R, :S, :RM)"),
             {{"N", i.No}, {"A", Agency}, {"B", i.Booking}, {"I", i.Invoice}, {"AG", i.Agent}, {"AM", i.Amount},
              {"R", i.Rate}, {"S", QString::fromLatin1(i.Status)}, {"RM", QString::fromLatin1(i.Remarks)}});
    // Groups "a" and "A" differ in case alone: grouping by exact text keeps 1000 and 500 apart,
    // while ignoring case adds them to 1500. With the -200 of group B the adjustments of 8203 come
    // to 1300. Their days run 3, 20, 15, so date order needs a sort.
    const struct
    {
        int No, Agency, Agent, Day;
        qint64 Amount;
        const char *Group, *Remarks;
    } adjustments[] = {{1, Agency, 8203, 3, 1000, "a", "Bonus"},
                       {2, Agency, 8203, 20, 500, "A", "Spiff"},
                       {3, Agency, 8203, 15, -200, "B", "Chargeback"},
                       {4, Agency, 8205, 5, 700, "", "Referral"},
                       {5, OtherAgency, 8220, 5, 900, "", "Far"}};
    for (const auto &a : adjustments)
        exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, Profile_LinkNo, "
                            "Amount, AgentAdjGroup, Remarks) values (:N, :A, :D, :P, :AM, :G, :R)"),
             {{"N", a.No}, {"A", a.Agency}, {"D", QDate(2026, 5, a.Day)}, {"P", a.Agent}, {"AM", a.Amount},
              {"G", QString::fromLatin1(a.Group)}, {"R", QString::fromLatin1(a.Remarks)}});
}

} // namespace AgentReportBooks
