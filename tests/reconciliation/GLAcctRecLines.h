/*
 * Refills the journal tables of one engine with a small fixed set of accounts, entries and lines
 * whose amounts a test can foretell. Write empties the tables first and then inserts parents
 * before children: accounts, the group with its account, the entries, and last the lines that
 * point at an entry and an account. Amounts are whole cents, and a line fills either its debit or
 * its credit and leaves the other null.
 */
#pragma once

#include "../setup/SetupFixture.h"

// Journal lines of each engine. Agency 1, ordinary entries: 1 of 5 Mar posted 6 Mar (line 11 Cash debit
// 100.00, line 12 Receivables credit 100.00), 2 of 7 Mar unposted (line 21
// Cash credit 25.00 cleared, line 22 Payable debit 25.00); entry 3 of
// another type (line 31). Agency 2: entry 4 (line 41 Cash). Group 60 holds
// Receivables.
namespace GLAcctRecLines
{
inline void Write(TSetupDatabases &Dbs, TSqlEngine E)
{
    // Lines go before entries and group links before accounts, so no row is left pointing at a
    // deleted one. Rows of every agency go, which frees the fixed numbers inserted below.
    for (const char *sql : {"delete from JEDtl", "delete from JE", "delete from GLAcctGroups", "delete from GL"})
        Dbs.Exec(E, QString::fromLatin1(sql));
    Dbs.Exec(E, QStringLiteral("delete from Groups where GroupNo=60"));
    for (const char *gl : {"(1000, 1, 'Cash')", "(1100, 1, 'Receivables')", "(2000, 1, 'Payable')", "(1000, 2, 'Cash')"})
        Dbs.Exec(E, QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values ") + QString::fromLatin1(gl));
    Dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values (60, 1, "
                           "'Receivables', 3)"));
    Dbs.Exec(E, QStringLiteral("insert into GLAcctGroups (Groups_LinkNo, GL_LinkNo, Agency_LinkNo) values (60, 1100, 1)"));
    for (const char *je : {"(1, 1, 1, '2024-03-05', '2024-03-06', 'Deposit')", "(2, 1, 1, '2024-03-07', null, 'Fee')",
                           "(3, 1, 2, '2024-03-05', null, 'Other type')", "(4, 2, 1, '2024-03-05', null, 'Other')"})
        Dbs.Exec(E, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                               "Remarks) values ") + QString::fromLatin1(je));
    for (const char *line : {"(11, 11, 1, 1, 1000, 10000, null, 'In', null)",
                             "(12, 12, 1, 1, 1100, null, 10000, 'Out', 'N')",
                             "(21, 21, 1, 2, 1000, null, 2500, 'Fee', 'Y')",
                             "(22, 22, 1, 2, 2000, 2500, null, 'Fee', null)",
                             "(31, 31, 1, 3, 1000, 999, null, 'Other', null)",
                             "(41, 41, 2, 4, 1000, 777, null, 'Other', null)"})
        Dbs.Exec(E, QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                               "DebitAmount, CreditAmount, Remarks, Cleared) values ") +
                    QString::fromLatin1(line));
}
} // namespace GLAcctRecLines
