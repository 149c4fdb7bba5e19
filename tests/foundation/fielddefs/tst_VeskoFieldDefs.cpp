/*
 * Checks the field and parameter definition lists from which SQL column lists, flag-based name
 * lists and runtime fields or parameters are derived. Definitions are added first, with the Add
 * variants setting flags, aliases and check lists. Lookups and generators then walk those
 * definitions, including nested child lists. For parameters, CreateParams must run before values
 * are set, because the values live in Params and not in the definitions.
 */
#include "foundation/dataset/VeskoFieldDefs.h"
#include "foundation/dataset/VeskoParamDefs.h"

#include <QtTest>

class TestVeskoFieldDefs : public QObject
{
    Q_OBJECT
private slots:
    void errors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Names collide regardless of case, and the message quotes the name passed to the second
        // call: invoiceNo is stored, InvoiceNo is reported.
        QTest::newRow("duplicate name ignoring case") << 0 << "Duplicate Field Def Name: InvoiceNo";
        QTest::newRow("string of size zero") << 1 << "TVeskoFieldDefs.Add Error: Size Must Be non-Zero for String DataType, Name";
        QTest::newRow("duplicate parameter") << 2 << "Duplicate Parameter Name: RECNO";
        QTest::newRow("parameter not found") << 3 << "Param Not Found: nope";
    }
    void errors()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TVeskoFieldDefs defs;
        defs.Add(QStringLiteral("invoiceNo"), ftLargeint);
        TVeskoParamDefs params;
        params.AddLargeInt(QStringLiteral("recNo"));
        try {
            switch (kind) {
            case 0: defs.Add(QStringLiteral("InvoiceNo"), ftInteger); break;
            case 1: defs.AddString(QStringLiteral("Name"), 0); break;
            case 2: params.AddString(QStringLiteral("RECNO")); break;
            case 3: params.ParamDefByName(QStringLiteral("nope")); break;
            }
            // Reached only if the chosen call did not raise. QFAIL records the failure, so a
            // missing error cannot pass unnoticed.
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        // FindParam is the lookup that does not raise: an unknown name and a null list both give
        // nullptr, whereas ParamDefByName raises for the same unknown name.
        QCOMPARE(TVeskoParamDefs::FindParam(&params, QStringLiteral("nope")), nullptr);
        QCOMPARE(TVeskoParamDefs::FindParam(nullptr, QStringLiteral("recNo")), nullptr);
    }

    void flagsOfTheAddForms()
    {
        TVeskoFieldDefs defs;
        defs.TableAlias = QStringLiteral("I");
        TVeskoFieldDef *s = defs.AddString(QStringLiteral("S"), 10, TVeskoFieldFlagsSet{tffHidden}, QString(), QStringLiteral("x"));
        // Same arguments as the string field above apart from the type, yet Add also sets
        // tffSelectOnly when given an expression, while AddString keeps just the flags passed in.
        TVeskoFieldDef *l = defs.Add(QStringLiteral("L"), ftLargeint, TVeskoFieldFlagsSet{tffHidden}, QString(), QStringLiteral("x"));
        QVERIFY(s->Flags == TVeskoFieldFlagsSet{tffHidden});
        QVERIFY((l->Flags == TVeskoFieldFlagsSet{tffHidden, tffSelectOnly}));
        QCOMPARE(s->TableAlias, QStringLiteral("I"));
        // The list's alias is copied into a field when it is added. Changing it to J later leaves
        // S with I, so TableAlias has to be set before the fields are added. An alias passed to
        // Add wins over the list's, as K shows with P.
        defs.TableAlias = QStringLiteral("J");
        QCOMPARE(s->TableAlias, QStringLiteral("I"));
        QCOMPARE(defs.Add(QStringLiteral("K"), ftInteger, QStringLiteral("P"))->TableAlias, QStringLiteral("P"));
        // The 'Y' argument neither sets a flag nor becomes the default value, which stays N.
        TVeskoFieldDef *yn = defs.AddYNField(QStringLiteral("IsActive"), QString(), QStringLiteral("'Y'"));
        QVERIFY(yn->Flags.Empty());
        QCOMPARE(yn->CheckValueList, QStringLiteral("N,Y"));
        QCOMPARE(yn->DefaultValue, QStringLiteral("N"));
        TVeskoFieldDef *enc = defs.AddEncryptedField(QStringLiteral("CCNoEncrypt"));
        QVERIFY((enc->Flags == TVeskoFieldFlagsSet{tffHidden, tffEncrypted}));
        TVeskoFieldDef *db = defs.Add(QStringLiteral("D"), ftInteger);
        // Giving a field a different column name also marks it tffSelectOnly, although it was
        // added without flags.
        db->SetDBFieldName(QStringLiteral("DCol"));
        QVERIFY(db->Flags.Contains(tffSelectOnly));
    }

    void flagLists()
    {
        TVeskoFieldDefs defs;
        // The generator name is stored on the list, not just used for the field. The field itself
        // becomes the primary key, is assigned automatically and is kept out of updates.
        defs.AddGeneratorField(QStringLiteral("InvoiceNo"), QStringLiteral("InvoiceNo_Generator"));
        defs.AddAgencyLinkNo();
        defs.AddString(QStringLiteral("Remarks"), 40);
        defs.Add(QStringLiteral("Calc"), ftInteger, TVeskoFieldFlagsSet{tffCalculated});
        QCOMPARE(defs.GeneratorName, QStringLiteral("InvoiceNo_Generator"));
        // Names come out in the order of definition, joined by commas without blanks. Remarks has
        // no flags and so appears in none of the lists, while Calc is left out of select, insert
        // and update alike.
        QCOMPARE(defs.GetNonUpdateFields(), QStringLiteral("InvoiceNo,agency_LinkNo,Calc"));
        QCOMPARE(defs.GetPrimaryKeyFields(), QStringLiteral("InvoiceNo"));
        QCOMPARE(defs.GetHiddenFields(), QStringLiteral("agency_LinkNo"));
        QCOMPARE(defs.GetNonInsertFields(), QStringLiteral("Calc"));
        QCOMPARE(defs.GetNonSelectFields(), QStringLiteral("Calc"));
        QVERIFY(defs.Items(0)->Flags.Contains(tffAutoAssign));
    }

    void relationsAndChildren()
    {
        TVeskoFieldDefs inv;
        inv.TableName = QStringLiteral("Invoice");
        inv.Flags = {tdfInsert, tdfUpdate};
        TVeskoFieldDef *key = inv.AddGeneratorField(QStringLiteral("InvoiceNo"), QStringLiteral("G"));
        // A new child list starts with the table flags of its parent, so inv.Flags has to be set
        // before this call.
        TVeskoFieldDefs *bookings = inv.AddChild(QStringLiteral("Bookings"));
        QVERIFY(bookings->Flags == inv.Flags);
        // Linking to a key definition of the parent yields a required, insert-only, nested foreign
        // key. The overload taking a name, used for Vendor_LinkNo, sets only tffFKField and uses
        // the field's own name as ParentFieldName.
        TVeskoFieldDef *link = bookings->AddRelation(QStringLiteral("Invoice_LinkNo"), key);
        QVERIFY((link->Flags == TVeskoFieldFlagsSet{tffRequired, tffInsertOnly, tffFKField, tffNested}));
        TVeskoFieldDef *ext = bookings->AddRelation(QStringLiteral("Vendor_LinkNo"), QStringLiteral("Profile"));
        QCOMPARE(ext->ParentFieldName, QStringLiteral("Vendor_LinkNo"));
        QVERIFY(ext->Flags == TVeskoFieldFlagsSet{tffFKField});
        auto shared = std::make_unique<TVeskoFieldDefs>();
        shared->TableName = QStringLiteral("Segment");
        // LinkChild attaches the list under its TableName without taking ownership. The unique_ptr
        // remains the sole owner, so a child treated as owned would be deleted twice.
        QCOMPARE(inv.LinkChild(shared.get()), shared.get());
        QVERIFY(!inv.FindField(QStringLiteral("Segment"))->ChildDefsOwned());
        // Without a child name the search ignores case and goes down into child lists. With a
        // child name it stays inside that child, so the parent's InvoiceNo is not found in
        // Bookings.
        QCOMPARE(inv.FindField(QStringLiteral("invoice_linkno")), link);
        QCOMPARE(inv.FindField(QStringLiteral("Invoice_LinkNo"), QStringLiteral("Bookings")), link);
        QCOMPARE(inv.FindField(QStringLiteral("InvoiceNo"), QStringLiteral("Bookings")), nullptr);
    }

    void generateFieldList_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("alias");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<QString>("list");
        QTest::newRow("table alias and an SQL expression")
            << "" << true << "" << "" << ""
            << "I.InventoryNo,(select Name from Profile where ProfileNo=I.Vendor_LinkNo) i_VendorName,I.BCol Amount";
        // Only generated prefixes disappear. The I. inside the SQL expression is literal text and
        // stays.
        QTest::newRow("without table alias") << "" << false << "" << "" << ""
            << "InventoryNo,(select Name from Profile where ProfileNo=I.Vendor_LinkNo) i_VendorName,BCol Amount";
        // With a prefix, i_VendorName is written as :i_VendorName in place of its expression.
        // Amount, which has its own column name, still comes out as BCol Amount without the colon.
        QTest::newRow("insert values take the prefix and plain columns") << "" << false << ":" << "" << ""
            << ":InventoryNo,:i_VendorName,BCol Amount";
        // The include list is matched without regard to case, blanks or carriage returns. It only
        // filters: the result keeps the order of definition, so InventoryNo comes first although
        // amount is named first.
        QTest::newRow("include list with blanks and returns") << "" << false << "" << " amount ,\rinventoryno" << ""
            << "InventoryNo,BCol Amount";
        QTest::newRow("exclude list; not-selected field never listed") << "" << false << "" << "" << "I_VENDORNAME"
            << "InventoryNo,BCol Amount";
        // Segments_FlightDate fits and is used whole. The 29-character name becomes an underscore
        // plus its first 28 letters, and the 33-character name is cut to its first 30 with no
        // prefix. Only the output name is shortened; the column after S. stays complete.
        QTest::newRow("nested names get the table prefix")
            << "Segments" << true << "" << "" << ""
            << "S.FlightDate Segments_FlightDate,S.ABCDEFGHIJKLMNOPQRSTUVWXYZABC _ABCDEFGHIJKLMNOPQRSTUVWXYZAB,"
               "S.ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
    }
    void generateFieldList()
    {
        QFETCH(QString, child);
        QFETCH(bool, alias);
        QFETCH(QString, prefix);
        QFETCH(QString, include);
        QFETCH(QString, exclude);
        QFETCH(QString, list);
        TVeskoFieldDefs defs;
        defs.TableAlias = QStringLiteral("I");
        defs.Add(QStringLiteral("InventoryNo"), ftLargeint);
        defs.AddString(QStringLiteral("i_VendorName"), 40, QString(),
                       QStringLiteral("(select Name from Profile where ProfileNo=I.Vendor_LinkNo)"));
        // Hidden and Calc appear in no expected row: tffNoSelect and tffCalculated both keep a
        // field out of the list.
        defs.Add(QStringLiteral("Hidden"), ftInteger, TVeskoFieldFlagsSet{tffNoSelect});
        defs.Add(QStringLiteral("Amount"), ftCurrency)->SetDBFieldName(QStringLiteral("BCol"));
        defs.Add(QStringLiteral("Calc"), ftInteger, TVeskoFieldFlagsSet{tffCalculated});
        // The child does not show up in the parent's own list. Its fields are listed only when its
        // name is passed as the child argument, and then with its own alias S.
        TVeskoFieldDefs *seg = defs.AddChild(QStringLiteral("Segments"));
        seg->TableAlias = QStringLiteral("S");
        seg->Add(QStringLiteral("FlightDate"), ftDate);
        seg->Add(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABC"), ftInteger);       // 29 characters
        seg->Add(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"), ftInteger);   // 33 characters
        QCOMPARE(TVeskoFieldDefs::GenerateFieldList(defs, child, alias, prefix, include, exclude), list);
    }

    void excludedTypesAndDistinct()
    {
        TVeskoFieldDefs defs;
        defs.Add(QStringLiteral("A"), ftInteger);
        defs.Add(QStringLiteral("B"), ftBlob);
        defs.Add(QStringLiteral("C"), ftString, QString(), QStringLiteral("upper(c)"))->DistinctSQL = QStringLiteral("c");
        // Excluding ftBlob drops B. The final true asks for the distinct form, so C is written
        // from DistinctSQL as c C instead of upper(c) C.
        QCOMPARE(TVeskoFieldDefs::GenerateFieldList(defs, QString(), false, QString(), QString(), QString(), {ftBlob}, true),
                 QStringLiteral("A,c C"));
    }

    void populateFieldDefs()
    {
        TVeskoFieldDefs defs;
        defs.AddString(QStringLiteral("Name"), 30);
        defs.Add(QStringLiteral("Note"), ftMemo);
        defs.AddChild(QStringLiteral("Lines"))->Add(QStringLiteral("Text"), ftMemo);
        TFieldDefs out;
        // With true as the last argument a memo at the top level becomes ftOraClob, but a memo
        // inside a child list stays ftMemo.
        TVeskoFieldDefs::PopulateFieldDefs(defs, out, true);
        QCOMPARE(out.Items(0).Size, 30);
        QCOMPARE(out.Items(1).DataType, ftOraClob);
        QCOMPARE(out.Items(2).ChildDefs().Items(0).DataType, ftMemo);
    }

    void paramDefs()
    {
        TVeskoParamDefs defs;
        TVeskoParamDef *cmp = defs.AddStringCompare(QStringLiteral("nameCompare"));
        QCOMPARE(cmp->MinValue, QStringLiteral("0"));
        QCOMPARE(cmp->MaxValue, QStringLiteral("8"));
        // String choices are reduced to their first letters, so Sale and Refund give S,R. Integer
        // choices are kept whole, so 22 stays 22.
        defs.Add(QStringLiteral("type"), ftString, {QStringLiteral("Sale"), QStringLiteral("Refund")});
        defs.Add(QStringLiteral("kind"), ftInteger, {1, 22});
        QCOMPARE(defs.Items(1)->CheckValueList, QStringLiteral("S,R"));
        QCOMPARE(defs.Items(2)->CheckValueList, QStringLiteral("1,22"));
        defs.AddString(QStringLiteral("list"), true);
        defs.AddChild(QStringLiteral("sub"))->ChildDefs()->AddDate(QStringLiteral("from"));
        // Also creates the parameters of child lists: from in sub can be set further down without
        // a call of its own. New parameters hold no values, so HasValues is false.
        defs.CreateParams();
        QCOMPARE(defs.Params.ParamByName(QStringLiteral("list")).DataType, ftString);
        QVERIFY(!defs.HasValues());
        // A compare code of 10 is kept; nothing checks the range.
        defs.Params.ParamByName(QStringLiteral("nameCompare")).SetAsInteger(10);
        QVERIFY(defs.HasValues());
        QCOMPARE(defs.Params.ParamByName(QStringLiteral("nameCompare")).AsInteger(), 10);
        // Index 4 is sub, after nameCompare, type, kind and list.
        defs.Items(4)->ChildDefs()->Params.ParamByName(QStringLiteral("from")).SetAsDateTime(QDateTime::currentDateTimeUtc());
        // With false the child's value survives; only true clears child lists too.
        defs.ResetValues(false);
        QVERIFY(!defs.Items(4)->ChildDefs()->Params.ParamByName(QStringLiteral("from")).IsNull());
        defs.ResetValues(true);
        QVERIFY(defs.Items(4)->ChildDefs()->Params.ParamByName(QStringLiteral("from")).IsNull());
        QCOMPARE(defs.ParamDefByName(QStringLiteral("from"), QStringLiteral("sub"))->FieldType, ftDateTime);
        // With false as the last argument the name is not found, although from exists in sub.
        QVERIFY_THROWS_EXCEPTION(Exception, defs.ParamDefByName(QStringLiteral("from"), QString(), false));
    }
};

QTEST_GUILESS_MAIN(TestVeskoFieldDefs)
#include "tst_VeskoFieldDefs.moc"
