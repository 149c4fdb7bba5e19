/*
 * Checks how TAdHocQueryScope::Restrict rewrites a query so that it reads one agency's rows. Each
 * table known to the catalogue is replaced by a subselect that lists its permitted columns and
 * compares its agency column with a parameter, while the rest of the text stays as written. The
 * expected results are full strings, so blanks, quotes and column order count. The refusals use
 * the same catalogue and compare the whole message, which also shows which check comes first.
 */
#include "framework/server/TAdHocQueryScope.h"

#include <QtTest>

// The rewrite that keeps an ad-hoc query inside the session's agency, on a
// catalogue of a few tables: what each table becomes, and what is refused.
class tst_AdHocQueryScope : public QObject
{
    Q_OBJECT

    static TAdHocQueryScope::TCatalog Catalog()
    {
        // Names are held in capitals, and queries match them in any case. The columns' order here
        // is their order in the rewritten subselects.
        TAdHocQueryScope::TCatalog c;
        c.Tables.insert(QStringLiteral("PROFILE"), {QStringLiteral("PROFILENO"), QStringLiteral("AGENCY_LINKNO"),
                                                   QStringLiteral("NAME"), QStringLiteral("CCNOENCRYPT")});
        c.Tables.insert(QStringLiteral("INVOICE"),
                        {QStringLiteral("INVOICENO"), QStringLiteral("AGENCY_LINKNO"), QStringLiteral("CLIENT_LINKNO")});
        // Has no AGENCY_LINKNO: its own key, AGENCYNO, limits the rows instead.
        c.Tables.insert(QStringLiteral("AGENCY"),
                        {QStringLiteral("AGENCYNO"), QStringLiteral("NAME"), QStringLiteral("AGENCYGUID")});
        // Has no agency column at all, which is what makes the shared table refusal possible.
        c.Tables.insert(QStringLiteral("GROUPTYPE"), {QStringLiteral("GROUPTYPENO"), QStringLiteral("GROUPTYPE")});
        c.Tables.insert(QStringLiteral("VESKO_SETTINGS"),
                        {QStringLiteral("FIELDNO"), QStringLiteral("AGENCY_LINKNO"), QStringLiteral("FIELDSTRVALUE")});
        c.Routines.insert(QStringLiteral("F_BALANCE"));
        return c;
    }

private slots:
    void rewrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("scoped");
        // CCNOENCRYPT is in the catalogue but not in this list, so even select * cannot return it.
        const QString profile =
            QStringLiteral("(select \"PROFILENO\", \"AGENCY_LINKNO\", \"NAME\" from \"PROFILE\" where \"AGENCY_LINKNO\" = :AG)");
        const QString invoice = QStringLiteral("(select \"INVOICENO\", \"AGENCY_LINKNO\", \"CLIENT_LINKNO\" from \"INVOICE\" "
                                               "where \"AGENCY_LINKNO\" = :AG)");
        // A table without an alias gets its own name as one, so a reference such as Profile.Name
        // would still resolve.
        QTest::newRow("plain") << "select * from Profile" << "select * from " + profile + " \"PROFILE\"";
        QTest::newRow("alias") << "select p.Name from Profile p" << "select p.Name from " + profile + " p";
        QTest::newRow("as alias") << "select x.Name from Profile as x" << "select x.Name from " + profile + " as x";
        // The word after the table is a keyword here and must not be taken for an alias.
        QTest::newRow("where after table") << "select Name from profile where ProfileNo = 1"
                                           << "select Name from " + profile + " \"PROFILE\" where ProfileNo = 1";
        QTest::newRow("join") << "select * from Invoice i join Profile p on p.ProfileNo = i.Client_LinkNo"
                              << "select * from " + invoice + " i join " + profile + " p on p.ProfileNo = i.Client_LinkNo";
        // The comma goes on with the table list, so the second table is restricted as well.
        QTest::newRow("comma list") << "select * from Invoice, Profile where 1 = 1"
                                    << "select * from " + invoice + " \"INVOICE\", " + profile + " \"PROFILE\" where 1 = 1";
        // The inner select is rewritten at its own level, while rdb$database, Firebird's one-row
        // table, stays as it is.
        QTest::newRow("subselect") << "select (select max(Name) from Profile) from rdb$database"
                                   << "select (select max(Name) from " + profile + " \"PROFILE\") from rdb$database";
        // The name q is defined by the query itself, so it needs no catalogue entry. Its rows are
        // already limited by the rewrite inside it.
        QTest::newRow("named subquery") << "with q as (select Name from Profile) select * from q"
                                        << "with q as (select Name from " + profile + " \"PROFILE\") select * from q";
        // AGENCYGUID is left out of the column list, and the condition is on AGENCYNO.
        QTest::newRow("agency by its own key")
            << "select Name from Agency"
            << "select Name from (select \"AGENCYNO\", \"NAME\" from \"AGENCY\" where \"AGENCYNO\" = :AG) \"AGENCY\"";
        QTest::newRow("names in texts and comments stay")
            << "select 'from Profile' from Invoice -- from Profile"
            << "select 'from Profile' from " + invoice + " \"INVOICE\" -- from Profile";
        // The word from also occurs inside extract, substring and is distinct from. What follows
        // it there, such as d, 2 or b, is no table, so only Invoice is replaced.
        QTest::newRow("functions that take from")
            << "select extract(year from d), substring(Name from 2 for 3) from Invoice where a is distinct from b"
            << "select extract(year from d), substring(Name from 2 for 3) from " + invoice
                   + " \"INVOICE\" where a is distinct from b";
        // A comma separates tables only after from; here ProfileNo must stay a column.
        QTest::newRow("a comma in the select list is no table")
            << "select Name, ProfileNo from Profile" << "select Name, ProfileNo from " + profile + " \"PROFILE\"";
    }
    void rewrites()
    {
        QFETCH(QString, sql);
        QFETCH(QString, scoped);
        // The name AG turns up as :AG in the result, and its value is not part of the text, so
        // whoever runs the query has to bind it.
        QCOMPARE(TAdHocQueryScope::Restrict(sql, Catalog(), QStringLiteral("AG")), scoped);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        // The table may be queried, but naming the column is refused rather than answered without
        // it.
        QTest::newRow("secret column") << "select CCNoEncrypt from Profile"
                                       << "Ad-Hoc Query: CCNOENCRYPT cannot be queried";
        // UserProfile is not in the catalogue, yet the message names the column, so the column is
        // judged before the table.
        QTest::newRow("password hash") << "select CurrentPasswordHash from UserProfile"
                                       << "Ad-Hoc Query: CURRENTPASSWORDHASH cannot be queried";
        QTest::newRow("agency key") << "select AgencyGUID from Agency" << "Ad-Hoc Query: AGENCYGUID cannot be queried";
        // Refused although the catalogue lists it with an agency column: the name alone decides.
        QTest::newRow("settings") << "select * from Vesko_Settings" << "Ad-Hoc Query: VESKO_SETTINGS cannot be queried";
        QTest::newRow("unknown table") << "select * from Nowhere" << "Ad-Hoc Query: NOWHERE cannot be queried";
        // The table is known, so the message differs from that for an unknown one: there is no
        // column to limit it by.
        QTest::newRow("shared table") << "select * from GroupType"
                                      << "Ad-Hoc Query: GROUPTYPE is not kept by agency and cannot be queried";
        QTest::newRow("engine's table") << "select * from mon$attachments"
                                        << "Ad-Hoc Query: MON$ATTACHMENTS cannot be queried";
        // The first table is fine, so the tables after a join must be checked as well.
        QTest::newRow("engine's table in a join")
            << "select * from Profile p join rdb$users u on 1 = 1" << "Ad-Hoc Query: RDB$USERS cannot be queried";
        // Here the routine's name comes from the catalogue's Routines.
        QTest::newRow("stored routine") << "select f_balance(1) from rdb$database"
                                        << "Ad-Hoc Query: F_BALANCE cannot be called";
        QTest::newRow("generator") << "select gen_id(ProfileNo_gen, 1) from rdb$database"
                                   << "Ad-Hoc Query: generators cannot be used";
        // Quoting a column does not get it past the check.
        QTest::newRow("quoted secret") << "select \"CCNOENCRYPT\" from Profile"
                                       << "Ad-Hoc Query: CCNOENCRYPT cannot be queried";
        QTest::newRow("unterminated text") << "select 'x from Profile" << "Ad-Hoc Query: unterminated text";
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        try {
            TAdHocQueryScope::Restrict(sql, Catalog(), QStringLiteral("AG"));
            // A rewritten query coming back, whatever its text, counts as a failure here.
            QFAIL("answered");
        } catch (const EAdHocQueryRefused &e) {
            QCOMPARE(e.Message(), refusal);
        }
    }
};

QTEST_GUILESS_MAIN(tst_AdHocQueryScope)
#include "tst_AdHocQueryScope.moc"
