/*
 * Pins down a catalogue of report fields and the SQL joins they need. A name leads to a field
 * number, the number to the field's description and SQL expression, and the expression's table
 * alias to a join clause and a parent alias. The tests follow that chain and check that the
 * regular UDID entries agree along it. They finish with the closure, which turns a set of needed
 * aliases into an ordered list where parents come before the aliases that hang on them. Many
 * expected numbers are fixed positions in the catalogue, so inserting or moving an entry breaks
 * them.
 */
#include "salesreports/catalog/ERepGenFieldError.h"
#include "salesreports/catalog/RepGenFields.h"

#include <QtTest>

using namespace RepGenFields;

// The reportable-field catalogue: lookups by name and number, the UDID block
// made by rule, the join table and the order in which aliases are joined.
class tst_RepGenFields : public QObject
{
    Q_OBJECT

private slots:
    // Field numbers start at 1, so a row with number 0 means that the lookup must throw.
    void findByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("no");
        QTest::newRow("lower case") << "ticketconfno" << 6;
        QTest::newRow("upper case") << "TICKETCONFNO" << 6;
        QTest::newRow("as derived") << "TicketConfNo" << 6;
        QTest::newRow("explicit name wins over description") << "ClientGSTVATAmount" << 220;
        // This row and the next have the same SQL expression, so only their own names keep fields
        // 89 and 12 apart.
        QTest::newRow("same expression, own name: 89") << "VendorName" << 89;
        QTest::newRow("same expression, own name: 12") << "AirlineVendorName" << 12;
        QTest::newRow("udid first") << "UDID001" << 65;
        QTest::newRow("udid 500") << "udid500" << 623;
        QTest::newRow("hidden sort field") << "CombinedCCNoEncryptSort" << 1159;
        // The name derived from the description still contains the placeholder and must not be
        // found; the field is reached through its explicit name instead.
        QTest::newRow("placeholder kept in derived name") << "Comm%STRGSTVAT%Amount" << 0;
    }
    void findByName()
    {
        QFETCH(QString, name);
        QFETCH(int, no);
        if (no == 0) {
            // Field 57 has the explicit name CommGSTVATAmount.
            QVERIFY_THROWS_EXCEPTION(ERepGenFieldError, FindFieldNo(name));
            QCOMPARE(FindFieldNo(QStringLiteral("CommGSTVATAmount")), 57);
            return;
        }
        QCOMPARE(FindFieldNo(name), no);
        // Checks the way back from number to name. Case is ignored because the rows spell the
        // names in different ways.
        QCOMPARE(FieldColumnName(no).compare(name, Qt::CaseInsensitive), 0);
    }

    void notFound_data()
    {
        QTest::addColumn<QString>("name");
        // The lookup takes the derived name TicketConfNo, not the description with its slash and
        // space.
        QTest::newRow("the description itself") << "Ticket/Conf No";
        QTest::newRow("empty") << "";
        // UDID numbers start at 1, so 000 has no field.
        QTest::newRow("udid zero") << "UDID000";
    }
    void notFound()
    {
        QFETCH(QString, name);
        // Caught by hand because the message is compared as well as the type. It must repeat the
        // name exactly as it was passed in, even when that is empty.
        try {
            FindFieldNo(name);
            QFAIL("no exception");
        } catch (const ERepGenFieldError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Field Not Found: ") + name);
        }
    }

    void numberRange_data()
    {
        QTest::addColumn<int>("no");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("first") << 1 << true;
        QTest::newRow("last") << 1159 << true;
        QTest::newRow("one past") << 1160 << false;
        QTest::newRow("negative") << -3 << false;
    }
    void numberRange()
    {
        QFETCH(int, no);
        QFETCH(bool, valid);
        QCOMPARE(IsValidFieldNo(no), valid);
        if (valid) {
            QVERIFY(!RepDataFields(no).Desc.isEmpty());
            QVERIFY(!RepFieldSQLs(no).F.isEmpty());
            return;
        }
        // The unary plus turns each lambda into a plain function pointer. Without it the three
        // would have different types and could not share one initializer list.
        for (auto lookup : {+[](int n) { RepDataFields(n); }, +[](int n) { RepFieldSQLs(n); },
                            +[](int n) { FieldColumnName(n); }}) {
            try {
                lookup(no);
                // QFAIL returns from the test function, so the first lookup that accepts a bad
                // number ends this row.
                QFAIL("no exception");
            } catch (const ERepGenFieldError &e) {
                QCOMPARE(e.Message(), QStringLiteral("Invalid Report Field: %1").arg(no));
            }
        }
    }

    // Every field number is filled; UDID entries follow their rule.
    void everyEntry()
    {
        int udids = 0;
        for (int no = 1; no <= RepFieldCount; ++no) {
            const RepDataField &f = RepDataFields(no);
            // The number is passed as the message so that a failure inside the loop tells which
            // entry is wrong.
            QVERIFY2(f.FTyp >= 1 && f.FTyp <= 7, qPrintable(QString::number(no)));
            QVERIFY2(f.Size > 0, qPrintable(QString::number(no)));
            if (f.Desc.startsWith(QLatin1String("UDID #")))
                ++udids;
            // Zero means that the field has no alternate key; the same holds for the sort field
            // below.
            if (f.AltKeyField)
                QVERIFY(IsValidFieldNo(f.AltKeyField));
            // A sort field must be a hidden entry. The lookup throws on an invalid number, so this
            // also catches a reference outside the catalogue.
            if (f.SortField)
                QVERIFY(RepDataFields(f.SortField).Hidden);
        }
        QCOMPARE(udids, 999);
    }

    // The rows sit at the edges of the blocks. Field numbers are UDID + 64 up to 20, + 74 from 21
    // to 99 and + 123 from 100 on, so 500 gives 623. Alias ordinals are UDID + 14 up to 99 and +
    // 36 from 100 on, so 100 gives 136.
    void udid_data()
    {
        QTest::addColumn<int>("udid");
        QTest::addColumn<int>("no");
        QTest::addColumn<int>("ordinal");
        QTest::newRow("first") << 1 << 65 << 15;
        QTest::newRow("end of first block") << 20 << 84 << 34;
        QTest::newRow("start of second block") << 21 << 95 << 35;
        QTest::newRow("99") << 99 << 173 << 113;
        QTest::newRow("100 after the named aliases") << 100 << 223 << 136;
        QTest::newRow("500") << 500 << 623 << 536;
        QTest::newRow("last") << 999 << 1122 << 1035;
    }
    void udid()
    {
        QFETCH(int, udid);
        QFETCH(int, no);
        QFETCH(int, ordinal);
        QCOMPARE(UDIDFieldNo(udid), no);
        const RepDataField &f = RepDataFields(no);
        // The description pads the number to three digits, as in UDID #001, while the SQL alias
        // does not and is U1.
        QCOMPARE(f.Desc, QStringLiteral("UDID #%1").arg(udid, 3, 10, QLatin1Char('0')));
        QCOMPARE(f.FTyp, RepDataField::ftText);
        QCOMPARE(f.Size, 60);
        QCOMPARE(f.Tag, no);
        QCOMPARE(f.AltKeyField, 0);
        QCOMPARE(RepFieldSQLs(no).F, QStringLiteral("U%1.UDID").arg(udid));
        QCOMPARE(TableAliasOrdinal(RepFieldSQLs(no).T), ordinal);
        QCOMPARE(TableAliasUDIDNo(RepFieldSQLs(no).T), udid);
        const RepTableJoin &j = RepTableJoins(RepFieldSQLs(no).T);
        // The parent is the booking alias because the join clause refers to B.BookingNo, so B has
        // to be joined first.
        QCOMPARE(j.T, TableAlias::Tbl_B);
        // QString::arg replaces all occurrences of %1 in one call, so a single argument fills the
        // alias and the UDID number.
        QCOMPARE(j.S, QStringLiteral("Left Join UDIDS U%1 on U%1.Booking_LinkNo=B.BookingNo and U%1.UDIDNo=%1 ").arg(udid));
        QCOMPARE(TableAliasName(RepFieldSQLs(no).T), QStringLiteral("Tbl_U%1").arg(udid));
    }

    // Spells out one clause in full, so it is also checked against fixed text and not only against
    // the pattern filled in above.
    void udid500Clause()
    {
        QCOMPARE(RepTableJoins(RepFieldSQLs(623).T).S,
            QStringLiteral("Left Join UDIDS U500 on U500.Booking_LinkNo=B.BookingNo and U500.UDIDNo=500 "));
    }

    // The alias column is the ordinal, kind is FTyp, and alt and sort are field numbers with 0 for
    // none.
    void entries_data()
    {
        QTest::addColumn<int>("no");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("alias");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("alt");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("tag");
        // The expression pads the invoice number on the left to 11 characters, so 1001 gets seven
        // blanks, which makes text order match number order.
        QTest::newRow("invoice number with its record key") << 1 << "InvoiceNumber"
            << "f_mid('           ', 0, 11-strlen(calcinvoicenumber))||calcinvoicenumber" << 0 << 1 << 1133 << 0
            << false << 1;
        QTest::newRow("trailing blank kept") << 24 << "ClientRemarks" << "B.ClientRemarks " << 1 << 1 << 0 << 0 << false
                                             << 24;
        QTest::newRow("sub-select, alias without join") << 8 << "TravelType"
            << "(select TravelType from TravelType where TravelTypeNo=B.TravelType_LinkNo and Agency_LinkNo=B.Agency_LinkNo)"
            << 5 << 1 << 0 << 0 << false << 8;
        QTest::newRow("settlement number placeholder") << 200 << "ARCBSPNo" << "I.ARC_LinkNo" << 0 << 2 << 0 << 0
                                                       << false << 200;
        QTest::newRow("full card number") << 221 << "FullCCNo" << "PayC.CkCCNo" << 7 << 1 << 1156 << 1158 << false
                                          << 221;
        // Ordinary rows have their own number as tag. This hidden field has 10, the number of the
        // field it stands for, and 1157 below points to 1156 in the same way.
        QTest::newRow("passenger upper stands for 10") << 1153 << "PassengerNameUpper"
            << "%CoalesceStrings(B.PassengerNameUpper, '')%" << 1 << 1 << 0 << 0 << true << 10;
        QTest::newRow("encrypted companion") << 1157 << "CombinedCCNoEncrypt"
            << "Coalesce(PayC.CKCCNoEncrypt, B.QuorvelCCNoEncrypt)" << 7 << 7 << 0 << 0 << true << 1156;
        // Ordinal 123 lies between those of UDID 99 (113) and UDID 100 (136): named aliases sit
        // between the two UDID blocks.
        QTest::newRow("city names") << 94 << "CityNames" << "CityN.CityNames" << 123 << 1 << 0 << 0 << false << 94;
    }
    void entries()
    {
        QFETCH(int, no);
        QFETCH(QString, column);
        QFETCH(QString, expr);
        QFETCH(int, alias);
        QFETCH(int, kind);
        QFETCH(int, alt);
        QFETCH(int, sort);
        QFETCH(bool, hidden);
        QFETCH(int, tag);
        const RepDataField &f = RepDataFields(no);
        QCOMPARE(FieldColumnName(no), column);
        QCOMPARE(RepFieldSQLs(no).F, expr);
        QCOMPARE(TableAliasOrdinal(RepFieldSQLs(no).T), alias);
        QCOMPARE(int(f.FTyp), kind);
        QCOMPARE(f.AltKeyField, alt);
        QCOMPARE(f.SortField, sort);
        QCOMPARE(f.Hidden, hidden);
        QCOMPARE(f.Tag, tag);
    }

    void joinTable()
    {
        // The %1 stays in the stored clause where the table name belongs, so the text is not
        // complete SQL until it is filled in.
        QCOMPARE(RepTableJoins(TableAlias::Tbl_B).S, QStringLiteral("Join %1 B On B.Invoice_LinkNo=I.InvoiceNo "));
        QCOMPARE(RepTableJoins(TableAlias::Tbl_CA).T, TableAlias::Tbl_PC);
        // An empty clause means that there is nothing to join for this alias.
        QVERIFY(RepTableJoins(TableAlias::Tbl_T).S.isEmpty());
        QVERIFY(RepTableJoins(TableAlias::Tbl_I).S.isEmpty());
        // Every alias except the base hangs on a parent that reaches the base.
        for (int o = 1; o < TableAliasCount; ++o) {
            int a = o;
            // Walks from parent to parent until ordinal 0, the base. The step limit makes a ring
            // of parents fail instead of looping forever, and lets chains of up to six hops pass.
            for (int steps = 0; a != 0; ++steps) {
                QVERIFY2(steps < 6, qPrintable(TableAliasName(static_cast<TableAlias>(o))));
                a = TableAliasOrdinal(RepTableJoins(static_cast<TableAlias>(a)).T);
            }
        }
    }

    // Needed is what a report asks for, joined is what its query already has, and order is what
    // must still be added, in sequence. Ordinals are used because the alias sets are indexed by
    // them.
    void closure_data()
    {
        QTest::addColumn<QList<int>>("needed");
        QTest::addColumn<QList<int>>("joined");
        QTest::addColumn<QStringList>("order");
        const auto o = [](TableAlias a) { return TableAliasOrdinal(a); };
        QTest::newRow("agent brings its booking row first")
            << QList<int>{o(TableAlias::Tbl_AIP)} << QList<int>{}
            << QStringList{"Tbl_B", "Tbl_AI", "Tbl_AIP"};
        // The detail alias between the two is not asked for, but the payment hangs on it, so the
        // closure has to add it.
        QTest::newRow("client payment through its detail")
            << QList<int>{o(TableAlias::Tbl_B), o(TableAlias::Tbl_PayC)} << QList<int>{}
            << QStringList{"Tbl_B", "Tbl_PDC", "Tbl_PayC"};
        // The profile is both asked for and the parent of the address, yet it may appear only
        // once, since joining an alias twice is invalid SQL.
        QTest::newRow("address after the profile, each once")
            << QList<int>{o(TableAlias::Tbl_PC), o(TableAlias::Tbl_CA)} << QList<int>{}
            << QStringList{"Tbl_PC", "Tbl_CA"};
        // The request lists the UDID first, but a set keeps no order, so the result cannot follow
        // the request. UDID 150 has ordinal 186 and comes last.
        QTest::newRow("udid after the named aliases")
            << QList<int>{o(UDIDTableAlias(150)), o(TableAlias::Tbl_CA), o(TableAlias::Tbl_B)} << QList<int>{}
            << QStringList{"Tbl_B", "Tbl_PC", "Tbl_CA", "Tbl_U150"};
        // The payment and its detail are already joined, so neither may be added again; only the
        // missing alias remains.
        QTest::newRow("present ones skipped")
            << QList<int>{o(TableAlias::Tbl_B), o(TableAlias::Tbl_PayC), o(TableAlias::Tbl_FC)}
            << QList<int>{o(TableAlias::Tbl_B), o(TableAlias::Tbl_PDC), o(TableAlias::Tbl_PayC)}
            << QStringList{"Tbl_FC"};
    }
    void closure()
    {
        QFETCH(QList<int>, needed);
        QFETCH(QList<int>, joined);
        QFETCH(QStringList, order);
        TableAliasSet n, j;
        for (int a : needed)
            n.set(a);
        for (int a : joined)
            j.set(a);
        QStringList got;
        // Names are collected instead of ordinals, so a failed comparison shows readable aliases.
        for (TableAlias a : JoinClosure(n, j))
            got << TableAliasName(a);
        QCOMPARE(got, order);
    }
};

// No GUI application is created; the catalogue tests need neither a display nor a database
// connection.
QTEST_GUILESS_MAIN(tst_RepGenFields)
#include "tst_RepGenFields.moc"
