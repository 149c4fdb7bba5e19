#pragma once

#include "../support/ReportFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QStringList>

#include <functional>

// The agent commission items the agent reconciliation tests start from, over
// the report books: 1 Jones on Delta's air booking (commission 123.45, agent
// 25.00), 2 Jones on Delta's supplier booking (commission 40.00, agent 10.00,
// paid 10 Mar), 3 Smith on Baker's air booking (commission 10.00, agent 7.00,
// paid with payment 8007). Adjustments: 1 Smith 10 Mar 25.00, 2 Jones 1 Feb
// -50.00 paid with payment 8001.
namespace AgentRecItems
{
inline void Reset(const std::function<void(const QString &Sql)> &exec)
{
    exec(QStringLiteral("delete from AgentBkg"));
    exec(QStringLiteral("delete from AgentAdjustment"));
    exec(QStringLiteral("update Booking set CommAmt=12345 where BookingNo=40011"));
    exec(QStringLiteral("update Booking set CommAmt=4000 where BookingNo=40021"));
    exec(QStringLiteral("update Booking set CommAmt=1000 where BookingNo=20031"));
    for (const char *item : {"(1, 1, 40011, 4001, 302, 2500, 0, null, null, 'I')",
                             "(2, 1, 40021, 4002, 302, 1000, 0, '2024-03-10', null, 'I')",
                             "(3, 1, 20031, 2003, 301, 700, 700, '2024-03-12', 8007, 'O')"})
        exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                            "Agent_LinkNo, Amount, Rate, DatePaid, Payment_LinkNo, AgentStatus_LinkCode) values ") +
             QString::fromLatin1(item));
    exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, Profile_LinkNo, "
                        "Amount, Remarks) values (1, 1, '2024-03-10', 301, 2500, 'Bonus')"));
    exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, Profile_LinkNo, "
                        "Amount, DatePaid, Payment_LinkNo) values (2, 1, '2024-02-01', 302, -5000, '2024-02-20', "
                        "8001)"));
}

inline void Reset(TReportFixture &Books, TSqlEngine E)
{
    Reset([&](const QString &Sql) { Books.Dbs.Exec(E, Sql, {}); });
}

// "i<item>" or "a<adjustment>", with "=<agent amount>", "*" when paid and
// "@<payment>" when linked; sorted.
inline QString Rows(TClientDataSet &Ds)
{
    QStringList rows;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        const bool adj = !Ds.FieldByName(QStringLiteral("AgentAdjNo"))->IsNull();
        QString r = (adj ? QStringLiteral("a") + Ds.FieldByName(QStringLiteral("AgentAdjNo"))->AsString()
                         : QStringLiteral("i") + Ds.FieldByName(QStringLiteral("AgentBkgNo"))->AsString()) +
                    u'=' + Ds.FieldByName(QStringLiteral("AgentAmt"))->AsString();
        if (!Ds.FieldByName(QStringLiteral("DateAgentPaid"))->IsNull())
            r += u'*';
        if (!Ds.FieldByName(QStringLiteral("Payment_LinkNo"))->IsNull())
            r += u'@' + Ds.FieldByName(QStringLiteral("Payment_LinkNo"))->AsString();
        rows << r;
    }
    rows.sort();
    return rows.join(u' ');
}
} // namespace AgentRecItems
