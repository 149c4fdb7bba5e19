/*
 * Checks the combo boxes that offer banks, branches, G/L branches, ARC numbers and home codes from
 * the program-wide lookup lists, and one that follows a dataset. The first group reads the
 * TGlobalLookupLists singleton, which init refills before each test row; a test that narrows
 * permissions does so before it creates the combo. The dataset combo is tested with local
 * datasets: its rows, its chosen number and the dataset's current record have to stay in step
 * through adding, closing, reopening and deleting.
 */
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboNumCDS.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

#include <QAbstractItemView>
#include <QtTest/QtTest>

#include <memory>

// The pick lists over the program's lookup lists, limited to what the user may use.
class tst_PickLists : public QObject
{
    Q_OBJECT

    static QStringList Texts(const QComboBox& C)
    {
        QStringList L;
        for (int I = 0; I < C.count(); ++I)
            L << C.itemText(I);
        return L;
    }

    // Runs the given code and returns the message of the Exception it throws, or an empty string
    // if it throws none. Other exception types pass through and fail the test.
    static QString Failure(const std::function<void()>& F)
    {
        try {
            F();
        } catch (const Exception& E) {
            return E.Message();
        }
        return QString();
    }

private slots:
    void init()
    {
        // The lists are global, so they are rebuilt from nothing here; otherwise the permissions
        // one test sets would reach the next.
        TGlobalLookupLists& G = TGlobalLookupLists::Instance();
        G.Clear();
        // Fields are parted by tabs: number, name, currency and rate come first, and the sixth is
        // Y for an active bank or N for an inactive one. Bank 5 is the inactive one.
        G.BankList = {QStringLiteral("3\tOperating\tUSD\t1.0000\t11\tY\tFirst\t1\t2"),
            QStringLiteral("5\tOld\tCAD\t0.7512\t\tN\tGone\t1\t2"),
            QStringLiteral("7\tTrust\tEUR\t1.25\t12\tY\tSecond\t1\t2"),
            QStringLiteral("9\tOther\tUSD\t1\t13\tY\tThird\t1\t2")};
        // The tests read the number, code and name, then the ARC number in field four, the default
        // bank in field seven, the card merchant bank in field eight and the EFT bank in field
        // nine.
        G.BranchList = {QStringLiteral("1\t1\tHead Office\t123\tY\t1\t3\t\t7"),
            QStringLiteral("2\tNYC\tNew York\t\tY\t1\t\t\t")};
        G.GLBranchList = {QStringLiteral("1\tEast"), QStringLiteral("2\tWest")};
        G.ARCNoList = {QStringLiteral("1234\tMain ARC")};
        G.HomeCodeList = {QStringLiteral("4\tHOM\tHome desk")};
        // A star allows every entry; otherwise the value is a comma-separated list of numbers such
        // as "3,7".
        G.AllowedBankList = QStringLiteral("*");
        G.AllowedBranchList = QStringLiteral("*");
        G.AllowedGLBranchList = QStringLiteral("*");
    }
    void cleanupTestCase() { TGlobalLookupLists::Instance().Clear(); }

    void allowedBanksOnly_data()
    {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<bool>("allowBlank");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("allowed 3 and 7, no blank even when asked")
            << "3,7" << true << QStringList{"3 Operating", "7 Trust"};
        // Bank 5 is missing even with everything allowed, because inactive banks are hidden by
        // default.
        QTest::newRow("all with a blank") << "*" << true << QStringList{"", "3 Operating", "7 Trust", "9 Other"};
        QTest::newRow("all without a blank") << "*" << false << QStringList{"3 Operating", "7 Trust", "9 Other"};
    }
    void allowedBanksOnly()
    {
        QFETCH(QString, allowed);
        QFETCH(bool, allowBlank);
        QFETCH(QStringList, items);
        TGlobalLookupLists::Instance().AllowedBankList = allowed;
        TQLXComboBank C;
        C.SetAllowBlank(allowBlank);
        QCOMPARE(Texts(C), items);
    }

    void noPermission_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("bank") << 0 << "No permissions for Bank Account";
        QTest::newRow("branch") << 1 << "No permissions for Branch";
        QTest::newRow("gl branch") << 2 << "No permissions for GL Branch";
    }
    void noPermission()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        // With nothing allowed, merely constructing a combo throws, so creating the local object
        // inside Failure is the whole test.
        TGlobalLookupLists::Instance().ClearAllowedLists();
        QCOMPARE(Failure([kind] {
            if (kind == 0)
                TQLXComboBank C;
            else if (kind == 1)
                TQLXComboBranch C;
            else
                TQLXComboGLBranch C;
        }),
            message);
    }

    void inactiveBanks()
    {
        TQLXComboBank C;
        C.SetBankNo(5);
        QCOMPARE(C.BankNo(), qint64(3)); // hidden: the first one
        C.SetShowInactive(true);
        // Once shown, an inactive bank is marked in its text, so a user can tell it from the
        // others.
        QVERIFY(Texts(C).contains(QStringLiteral("5 Old (Inactive)")));
        C.SetBankNo(5);
        QCOMPARE(C.BankNo(), qint64(5));
        QVERIFY(!C.IsActive());
        C.SetShowInactive(false);
        C.SetAllowBlank(true);
        C.SetBankNo(5);
        // With a blank item, a bank that is not listed leads to the blank, which reads as -1,
        // instead of to the first bank as above.
        QCOMPARE(C.BankNo(), qint64(-1));
        TParams Ps;
        Ps.CreateParam(ftLargeint, QStringLiteral("BankNo"));
        C.SetParamValue(Ps.ParamByName(QStringLiteral("BankNo")));
        // A blank choice reaches the parameter as NULL, not as the number -1.
        QVERIFY(Ps.ParamByName(QStringLiteral("BankNo")).IsNull());
    }

    void convRateKeepsItsDecimals_data()
    {
        QTest::addColumn<qint64>("bank");
        // Rates are whole numbers of ten-thousandths: 1.25 becomes 12500 and a plain 1 becomes
        // 10000, however many decimals were written.
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QString>("currency");
        QTest::newRow("1.0000") << qint64(3) << qint64(10000) << "USD";
        QTest::newRow("1.25 is 12500, not 125") << qint64(7) << qint64(12500) << "EUR";
        QTest::newRow("a whole rate") << qint64(9) << qint64(10000) << "USD";
    }
    void convRateKeepsItsDecimals()
    {
        QFETCH(qint64, bank);
        QFETCH(qint64, rate);
        QFETCH(QString, currency);
        TQLXComboBank C;
        C.SetBankNo(bank);
        QCOMPARE(C.ConvRate(), rate);
        QCOMPARE(C.CurrCode(), currency);
        // A fifth decimal is rounded: 0.75125 is 7512.5 ten-thousandths and gives 7513.
        QCOMPARE(TQLXComboBank::ParseConvRate(QStringLiteral("0.75125")), qint64(7513));
    }

    void branches()
    {
        TQLXComboBranch C;
        // Entries read number, code, name. Branch 1 has the code 1 as well, and the repeated value
        // is shown once.
        QCOMPARE(Texts(C), (QStringList{QStringLiteral("1 Head Office"), QStringLiteral("2 NYC New York")}));
        C.SetBranchNo(1);
        QCOMPARE(C.DefaultARCNo(), qint64(123));
        QCOMPARE(C.DefaultBankNo(), qint64(3));
        // The field is empty for branch 1, and an empty default reads as -1, not 0.
        QCOMPARE(C.DefaultCCMerchBankNo(), qint64(-1));
        QCOMPARE(C.DefaultEFTBankNo(), qint64(7));
        // Starts non-empty to prove that the call really clears the text; the choice is carried by
        // the number alone.
        QString Txt = QStringLiteral("x");
        qint64 Num = 0;
        C.GetControlValue(Txt, Num);
        QCOMPARE(Txt, QString());
        QCOMPARE(Num, qint64(1));
        C.SetControlValue(QStringLiteral("ignored"), 2);
        QCOMPARE(C.BranchNo(), qint64(2));
    }

    // A pick list asks for room to show its entries, not just its arrow.
    void entriesCanBeRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("bank") << 0;
        QTest::newRow("branch") << 1;
        QTest::newRow("gl branch") << 2;
    }
    void entriesCanBeRead()
    {
        QFETCH(int, kind);
        std::unique_ptr<QComboBox> C;
        if (kind == 0)
            C = std::make_unique<TQLXComboBank>();
        else if (kind == 1)
            C = std::make_unique<TQLXComboBranch>();
        else
            C = std::make_unique<TQLXComboGLBranch>();
        // Without entries the widest text would stay 0, and the width check below would prove
        // nothing.
        QVERIFY(C->count() > 0);
        int widest = 0;
        for (const QString &t : Texts(*C))
            widest = qMax(widest, C->fontMetrics().horizontalAdvance(t));
        // The hint must be greater than the widest entry, because the arrow and the frame need
        // room besides the text.
        QVERIFY2(C->sizeHint().width() > widest, qPrintable(QString::number(C->sizeHint().width())));
    }

    void arcAndHomeCodes()
    {
        TQLXComboARCNo A;
        // ARC numbers are padded to eight digits for display, while ARCNo returns the plain 1234.
        QCOMPARE(Texts(A), QStringList{QStringLiteral("00001234 Main ARC")});
        QCOMPARE(A.ARCNo(), qint64(1234));
        TQLXComboHomeAgencyNo H;
        // Only the code is listed here, without the description; the value behind it is the number
        // 4.
        QCOMPARE(Texts(H), QStringList{QStringLiteral("HOM")});
        QCOMPARE(H.HomeNo(), qint64(4));
    }

    void datasetCombo()
    {
        TClientDataSet D;
        D.FieldDefs().Add(QStringLiteral("TypeNo"), ftInteger);
        D.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        D.CreateDataSet();
        D.AppendRecord({10, QStringLiteral("Air")});
        D.AppendRecord({20, QStringLiteral("Hotel")});
        D.AppendRecord({30, QStringLiteral("Car")});
        TQLXComboNumCDS C;
        C.setObjectName(QStringLiteral("ComboTravelType"));
        C.SetDataset(&D);
        QCOMPARE(Texts(C), (QStringList{QStringLiteral("Air"), QStringLiteral("Hotel"), QStringLiteral("Car")}));
        // Filling the list chooses nothing by itself: without a blank item the value is still -1.
        QCOMPARE(C.Value(), qint64(-1));
        C.SetValue(30);
        QCOMPARE(C.currentText(), QStringLiteral("Car"));
        QCOMPARE(C.Value(), qint64(30));
        // Choosing a value also moves the dataset to that record, so its other fields can be read
        // directly.
        QCOMPARE(D.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Car"));
        // The message names the combo by its object name until an item description is set, which
        // then takes its place.
        QCOMPARE(Failure([&] { C.SetValue(40); }), QStringLiteral("Invalid ComboTravelType Specified: 40"));
        C.SetItemDescription(QStringLiteral("Travel Type"));
        QCOMPARE(Failure([&] { C.SetValue(40); }), QStringLiteral("Invalid Travel Type Specified: 40"));
        C.SetAllowBlank(true);
        C.SetValue(20);
        // The blank takes index 0 and shifts the rows by one: Air is 1, Hotel 2.
        QCOMPARE(C.currentIndex(), 2);
        QCOMPARE(C.Value(), qint64(20));
    }

    // Opening the list, closing it with Escape and refreshing its dataset keep the choice.
    void datasetComboKeepsItsChoice_data()
    {
        QTest::addColumn<bool>("allowBlank");
        QTest::newRow("with a blank item") << true;
        QTest::newRow("without") << false;
    }
    void datasetComboKeepsItsChoice()
    {
        QFETCH(bool, allowBlank);
        TClientDataSet D;
        D.FieldDefs().Add(QStringLiteral("GroupNo"), ftInteger);
        D.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        D.CreateDataSet();
        D.AppendRecord({10, QStringLiteral("East")});
        D.AppendRecord({20, QStringLiteral("West")});
        TQLXComboNumCDS C;
        C.SetAllowBlank(allowBlank);
        C.SetDataset(&D);
        C.SetValue(20);
        C.show();
        QVERIFY(QTest::qWaitForWindowExposed(&C));
        C.showPopup();
        QVERIFY(C.view()->isVisible());
        QCOMPARE(C.currentText(), QStringLiteral("West"));
        // The open list takes the keys, so Escape goes to the view and not to the combo.
        QTest::keyClick(C.view(), Qt::Key_Escape);
        QVERIFY(!C.view()->isVisible());
        QCOMPARE(C.Value(), qint64(20));

        // A row added shows at once.
        D.AppendRecord({30, QStringLiteral("North")});
        // East, West and North make three entries, and the blank, where allowed, a fourth.
        QCOMPARE(C.count(), allowBlank ? 4 : 3);
        QCOMPARE(C.itemText(C.count() - 1), QStringLiteral("North"));
        QCOMPARE(C.Value(), qint64(20));

        // Refreshed as the lookup cache does it: closed, then opened on new rows.
        TClientDataSet Fresh;
        Fresh.FieldDefs().Add(QStringLiteral("GroupNo"), ftInteger);
        Fresh.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        Fresh.CreateDataSet();
        Fresh.AppendRecord({20, QStringLiteral("West Coast")});
        Fresh.AppendRecord({40, QStringLiteral("South")});
        D.Close();
        // Closing the dataset empties the list completely, the blank included. The chosen number
        // still has to be remembered, because the reopened rows are matched against it.
        QCOMPARE(C.count(), 0);
        D.CloneCursor(&Fresh, true);
        // The choice is kept by number, not by text or position: 20 is found again under its new
        // name.
        QCOMPARE(C.currentText(), QStringLiteral("West Coast"));
        QCOMPARE(C.Value(), qint64(20));

        // The chosen row gone: nothing chosen.
        QVERIFY(D.Locate(QStringLiteral("GroupNo"), 20));
        D.Delete();
        QCOMPARE(C.Value(), qint64(-1));
        // Only South remains, plus the blank where one is allowed.
        QCOMPARE(C.count(), allowBlank ? 2 : 1);
    }

    // Changes made while controls are disabled reach the list once they are enabled.
    void datasetComboWaitsForEnabledControls()
    {
        TClientDataSet D;
        D.FieldDefs().Add(QStringLiteral("GroupNo"), ftInteger);
        D.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        D.CreateDataSet();
        D.AppendRecord({10, QStringLiteral("East")});
        TQLXComboNumCDS C;
        C.SetDataset(&D);
        C.SetValue(10);
        D.DisableControls();
        D.AppendRecord({20, QStringLiteral("West")});
        D.AppendRecord({30, QStringLiteral("North")});
        // Both rows are already in the dataset, but the list still shows the one from before
        // DisableControls.
        QCOMPARE(C.count(), 1);
        D.EnableControls();
        QCOMPARE(C.count(), 3);
        // The delayed refill must keep the choice, just as an immediate one does.
        QCOMPARE(C.Value(), qint64(10));
    }

    // A combo may outlive its dataset.
    void datasetComboOutlivesItsDataset()
    {
        // Declared outside the inner block, so it is destroyed after the dataset.
        TQLXComboNumCDS C;
        {
            TClientDataSet D;
            D.FieldDefs().Add(QStringLiteral("GroupNo"), ftInteger);
            D.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
            D.CreateDataSet();
            D.AppendRecord({10, QStringLiteral("East")});
            C.SetDataset(&D);
            // Detaches the combo while the dataset still exists; the block then ends and destroys
            // the dataset, and the combo must be empty and usable.
            C.SetDataset(nullptr);
        }
        QCOMPARE(C.count(), 0);
    }
};

QTEST_MAIN(tst_PickLists)
#include "tst_PickLists.moc"
