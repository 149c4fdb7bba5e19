/*
 * Puts the drop-down check list through its outputs: a test fills a list, checks some rows and
 * compares the summary, hint, saved value, SQL condition or parameter value derived from those
 * check marks. Data-driven tests take their cases from the matching _data slot, and Fill gives
 * several tests the same small list. One test shows the list in a dialog and sends it key and
 * mouse events. The fillers test loads the shared TGlobalLookupLists first, because the fill
 * functions read their records and allowed numbers from there.
 */
#include "controls/CheckListFillers.h"
#include "controls/TVKCheckListBox.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Params.h"

#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// The drop-down check list: summary, hint, saved value and the condition it hands on.
class tst_CheckList : public QObject
{
    Q_OBJECT

    // Items A, B, C (lookup values 0, 1, 2) with the given ones checked.
    static void Fill(TVKComboCheckList& L, const QString& Checked, int Count = 3)
    {
        // Checked is read as a set of letters: "AC" checks items 0 and 2, and an empty string
        // checks none. The items must be set before the loop, which runs over the rows the list
        // then has.
        const QStringList All{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        L.SetItems(All.mid(0, Count));
        for (int I = 0; I < L.Count(); ++I)
            L.SetChecked(I, Checked.contains(All.at(I)));
    }

private slots:
    // Qt Test calls this once before the first test, so the constants are set up before a list is
    // built.
    void initTestCase() { GlobalConsts::InitTranslatedConstants(); }

    void summaryAndCondition_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("subset");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("condition");
        QTest::newRow("all checked is no restriction") << "ABC" << 3 << false << "[All]" << "";
        // The same three checks give [All] in the row above. With IsSubset the list offers just
        // part of the values, so checking all of them must still name them, or rows outside the
        // subset would get through.
        QTest::newRow("all of a subset still restricts")
            << "ABC" << 3 << true << "[A/B/C]" << "F In ('0','1','2')";
        // A and B leave one of three unchecked, so the condition excludes value 2 and does not
        // list '0' and '1'.
        QTest::newRow("one of three unchecked: <>") << "AB" << 3 << false << "[A/B]" << "F<>'2'";
        // One item is unchecked here too, but with two items in all the checked value is listed.
        QTest::newRow("two items need the In form") << "A" << 2 << false << "[A]" << "F In ('0')";
        QTest::newRow("nothing checked") << "" << 3 << false << "[None]" << "";
        QTest::newRow("some checked") << "B" << 3 << false << "[B]" << "F In ('1')";
    }
    void summaryAndCondition()
    {
        QFETCH(QString, checked);
        QFETCH(int, count);
        QFETCH(bool, subset);
        QFETCH(QString, summary);
        QFETCH(QString, condition);
        TVKComboCheckList L;
        L.IsSubset = subset;
        Fill(L, checked, count);
        QCOMPARE(L.text(), summary);
        QCOMPARE(L.BuildInCondition(QStringLiteral("F")), condition);
    }

    void valueListEntriesMayHoldSeveralCodes()
    {
        TVKComboCheckList L;
        Fill(L, QStringLiteral("AC"));
        // One entry per item; a double-quoted entry stands for two codes.
        QCOMPARE(L.BuildInCondition(QStringLiteral("T"), QStringLiteral("\"1,2\",\"3\",\"4\"")),
            QStringLiteral("T<>'3'"));
        // Now A is the item left out, and its entry covers codes 1 and 2. One item but two codes,
        // so <> gives way to Not In.
        L.SetChecked(1, true);
        L.SetChecked(0, false);
        QCOMPARE(L.BuildInCondition(QStringLiteral("T"), QStringLiteral("\"1,2\",\"3\",\"4\"")),
            QStringLiteral("T Not In ('1','2')"));
        // B and C have lookup values 1 and 2, and the offset 10 makes them 11 and 12. One of three
        // items is unchecked, which gave an exclusion above; the final false keeps the In form.
        QCOMPARE(L.BuildInCondition(QStringLiteral("T"), QString(), 10, false), QStringLiteral("T In ('11','12')"));
    }

    void quotesInValuesAreDoubled()
    {
        TVKComboCheckList L;
        L.SetItems({QStringLiteral("O'Brien"), QStringLiteral("Smith")});
        L.SetLookup({QStringLiteral("O'Brien"), QStringLiteral("Smith")});
        L.SetChecked(0, true);
        // The quote is doubled to stay inside the SQL literal; a single one would end it after the
        // O.
        QCOMPARE(L.BuildInCondition(QStringLiteral("N")), QStringLiteral("N In ('O''Brien')"));
    }

    // The server binds what the list sends: values and the In / Not In choice, never SQL.
    void paramValueIsDataNotSql_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("withCompare");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("compare");
        // The parameter gets the excluded value 2, and the compare parameter says it is to be read
        // as Not In. The two belong together: the value alone would mean the opposite choice.
        QTest::newRow("one unchecked: not in") << "AB" << true << "2" << int(SQLProcs::scNotIn);
        QTest::newRow("one checked: in") << "A" << true << "0" << int(SQLProcs::scIn);
        // With no compare parameter there is no way to say Not In, so the same checks go out as
        // the checked values 0 and 1.
        QTest::newRow("no compare parameter: the checked values")
            << "AB" << false << "0,1" << -1;
        QTest::newRow("all checked: left alone") << "ABC" << true << "untouched" << -1;
        QTest::newRow("none checked: left alone") << "" << true << "untouched" << -1;
    }
    void paramValueIsDataNotSql()
    {
        QFETCH(QString, checked);
        QFETCH(bool, withCompare);
        QFETCH(QString, values);
        QFETCH(int, compare);
        TVKComboCheckList L;
        Fill(L, checked);
        TParams Ps;
        Ps.CreateParam(ftString, QStringLiteral("codes"));
        Ps.CreateParam(ftInteger, QStringLiteral("codesCombo"));
        TParam& P = Ps.ParamByName(QStringLiteral("codes"));
        TParam& C = Ps.ParamByName(QStringLiteral("codesCombo"));
        // A known starting text shows whether SetParamValue wrote to the parameter or left it
        // alone.
        P.SetAsString(QStringLiteral("untouched"));
        L.SetParamValue(P, withCompare ? &C : nullptr);
        QCOMPARE(P.AsString(), values);
        // -1 marks a compare parameter that is still null, either because it was not passed or
        // because nothing was written.
        QCOMPARE(C.IsNull() ? -1 : C.AsInteger(), compare);
    }

    void hintIsCutAt1024()
    {
        TVKComboCheckList L;
        QStringList Items;
        for (int I = 0; I < 300; ++I)
            Items << QStringLiteral("Item%1").arg(I, 3, 10, QLatin1Char('0'));
        L.SetItems(Items);
        // One of the 300 stays unchecked, so this is not the all-checked state. The names alone
        // need 299 * 7 + 298 * 2 = 2689 characters, well past the cut.
        for (int I = 0; I < 299; ++I)
            L.SetChecked(I, true);
        // The four characters of " ..." come on top of the limit, which makes 1028.
        QCOMPARE(L.toolTip().size(), 1024 + 4);
        QVERIFY(L.toolTip().endsWith(QStringLiteral(" ...")));
        QVERIFY(L.toolTip().startsWith(QStringLiteral("Item000, Item001")));
        QCOMPARE(L.statusTip(), L.toolTip());
        L.SetChecked(0, false);
        L.SetAllChecked(false);
        L.SetChecked(5, true);
        QCOMPARE(L.toolTip(), QStringLiteral("[Item005]"));
    }

    void savedValueAndBitMap_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<int>("bitmap");
        // The map for "*" has all sixteen low bits set, not the 7 that three checked items would
        // add up to.
        QTest::newRow("star checks all") << "*" << "[All]" << "*" << 65535;
        // Values 0 and 2 set bits 0 and 2: 1 + 4 = 5.
        QTest::newRow("a list checks those") << "0,2" << "[A/C]" << "0,2" << 5;
        QTest::newRow("unknown values are skipped") << "7,1" << "[B]" << "1" << 2;
        QTest::newRow("empty unchecks all") << "" << "[None]" << "" << 0;
    }
    void savedValueAndBitMap()
    {
        QFETCH(QString, saved);
        QFETCH(QString, summary);
        QFETCH(QString, readBack);
        QFETCH(int, bitmap);
        TVKComboCheckList L;
        // B starts checked, so the saved value has to replace the old checks: if "0,2" were merely
        // added, all three would end up checked.
        Fill(L, QStringLiteral("B"));
        L.SetControlValue(saved, 0);
        QCOMPARE(L.text(), summary);
        QString Txt;
        qint64 Num = -1;
        L.GetControlValue(Txt, Num);
        QCOMPARE(Txt, readBack);
        QCOMPARE(Num, qint64(0));
        QCOMPARE(L.CheckedValueBitMap(), bitmap);
        // A second list with nothing checked must reach the same summary from the number alone,
        // 65535 included.
        TVKComboCheckList Other;
        Fill(Other, QString());
        Other.SetCheckedValueBitMap(bitmap);
        QCOMPARE(Other.text(), summary);
    }

    void emptyListAndShowNone()
    {
        TVKComboCheckList L;
        L.SetInitValues(QStringLiteral("*"));
        // "*" checks all items, but an empty list has none to check, so the summary is [None] and
        // not [All].
        QCOMPARE(L.text(), QStringLiteral("[None]"));
        L.SetShowNone(false);
        QCOMPARE(L.text(), QString());
    }

    void lookupMatchesLeadingCodeOfCaptions()
    {
        TVKComboCheckList L;
        L.SetItems({QStringLiteral("AA Air Alpha"), QStringLiteral("BB Bravo"), QStringLiteral("CC Charlie")});
        // Not one entry per item: each code picks the captions that begin with it.
        L.SetLookup({QStringLiteral("CC"), QStringLiteral("AA"), QStringLiteral("BB"), QStringLiteral("DD")});
        // The result keeps the order of the codes passed in, not that of the captions, and drops
        // DD, which no caption begins with.
        QCOMPARE(L.Lookup(), QStringList({QStringLiteral("CC"), QStringLiteral("AA"), QStringLiteral("BB")}));
        L.SetLookup({QStringLiteral("AA"), QStringLiteral("BB"), QStringLiteral("CC")});
        L.SetInitValues(QStringLiteral("CC"));
        QCOMPARE(L.CheckedValueList(), QStringLiteral("CC"));
        QCOMPARE(L.LiteralValueList(), QStringLiteral("CC Charlie"));
    }

    // Keys and clicks: space drops the list down, a click toggles a row, Escape closes it.
    void dropDownByKeysAndClicks()
    {
        QDialog D;
        auto* Layout = new QVBoxLayout(&D);
        auto* L = new TVKComboCheckList(&D);
        L->setObjectName(QStringLiteral("ComboBranches"));
        Layout->addWidget(L);
        Layout->addStretch();
        D.resize(300, 300);
        Fill(*L, QStringLiteral("ABC"));
        int Changes = 0;
        // Connected after Fill, so the count holds just the changes caused by the events below.
        connect(L, &TVKComboCheckList::OnValueChanged, this, [&Changes] { ++Changes; });
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        L->setFocus();
        QTest::keyClick(L, Qt::Key_X); // typing never edits the summary
        QCOMPARE(L->text(), QStringLiteral("[All]"));
        QTest::keyClick(L, Qt::Key_Space);
        TVKCheckListBox* List = L->DropDownList();
        QVERIFY(List->isVisible());
        QVERIFY(List->geometry().top() >= L->geometry().bottom());
        QTRY_VERIFY(List->hasFocus());
        const QRect Row = List->visualItemRect(List->item(1));
        // An item view takes mouse events on its viewport, and visualItemRect is in viewport
        // coordinates. Row 1 is B, so [All] becomes [A/C] with one change signal.
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, Row.center());
        QCOMPARE(L->text(), QStringLiteral("[A/C]"));
        QCOMPARE(Changes, 1);
        QTest::keyClick(List, Qt::Key_Escape);
        QVERIFY(!List->isVisible());
        QTRY_VERIFY(L->hasFocus());
        // Escape closes the list but does not take back the click.
        QCOMPARE(L->text(), QStringLiteral("[A/C]"));
    }

    void popupMenuSelectsAndInverts()
    {
        TVKComboCheckList L;
        Fill(L, QStringLiteral("A"));
        emit L.DropDownList()->customContextMenuRequested(QPoint(1, 1));
        QMenu* M = L.PopupMenu();
        QCOMPARE(M->actions().size(), 6); // Select All, Invert All, separator, three items
        M->actions().at(1)->trigger();
        QCOMPARE(L.text(), QStringLiteral("[B/C]"));
        M->close();
        // M from the first request is used again, so the menu must outlive its closing. The items
        // start at index 3, after two commands and the separator; A joins B and C, which gives
        // [All].
        emit L.DropDownList()->customContextMenuRequested(QPoint(1, 1));
        M->actions().at(3)->trigger(); // item A
        QCOMPARE(L.text(), QStringLiteral("[All]"));
        M->close();
    }

    void fillersFollowAllowedLists()
    {
        TGlobalLookupLists& G = TGlobalLookupLists::Instance();
        G.Clear();
        // Records are tab-separated. The leading number becomes the lookup value, and number and
        // name together the caption: 3 and Main give "3 Main".
        G.BankList = {QStringLiteral("3\tMain\tUSD\t1.0000\t1\tY\tFirst\t1\t2"),
            QStringLiteral("7\tPayroll\tUSD\t1.0000\t1\tN\tSecond\t1\t2")};
        G.BranchList = {QStringLiteral("1\t1\tHead Office\t\tY\t1\t3\t3\t3"),
            QStringLiteral("2\tNYC\tNew York\t\tY\t1\t3\t3\t3")};
        G.GLBranchList = {QStringLiteral("1\tEast"), QStringLiteral("2\tWest")};
        G.AllowedBranchList = QStringLiteral("2");
        G.AllowedGLBranchList = QStringLiteral("*");

        TVKComboCheckList Banks, Branches, GL;
        FillBankCheckList(Banks);
        QCOMPARE(Banks.Items(), QStringList({QStringLiteral("3 Main"), QStringLiteral("7 Payroll")}));
        QCOMPARE(Banks.Lookup(), QStringList({QStringLiteral("3"), QStringLiteral("7")}));
        FillBranchCheckList(Branches);
        QCOMPARE(Branches.Items(), QStringList({QStringLiteral("2 NYC New York")}));
        QVERIFY(Branches.IsSubset);
        // Branch 1 exists but is not allowed. Checking the one branch on offer must therefore
        // still give a condition, which IsSubset ensures.
        Branches.SetAllChecked(true);
        QCOMPARE(GetCheckListSQLCondition(Branches, QStringLiteral("B.BRANCHNO")), QStringLiteral("B.BRANCHNO In ('2')"));
        FillGLBranchCheckList(GL);
        QCOMPARE(GL.Items(), QStringList({QStringLiteral("1 East"), QStringLiteral("2 West")}));
        QVERIFY(!GL.IsSubset);
        // An empty allowed list means no branches at all, while "*" above let all GL branches in.
        G.AllowedBranchList.clear();
        FillBranchCheckList(Branches);
        QCOMPARE(Branches.Count(), 0);
        G.Clear();
    }
};

QTEST_MAIN(tst_CheckList)
#include "tst_CheckList.moc"
