/*
 * Tests city and fare code setup from two sides: the module's look-ups are called directly, and
 * the dialogs are worked by key strokes and clicks and then checked with SQL. Tables are not
 * emptied between tests; instead each data row takes the next agency number from m_agency and
 * filters its queries by it. Messages from ControlErrors land in m_shown, which a test clears
 * between steps when it expects several. Within a test the steps build on one another, since later
 * ones count on rows and texts that earlier ones left behind.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalCityCode.h"
#include "setup/ui/TfmAddModifyCityCodeDlg.h"
#include "setup/ui/TfmAddModifyFareCodeDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// City and fare codes: the look-ups of the city module, and both setup
// dialogs offscreen over a two-tier session on each engine. Each test works
// in an agency of its own.
class tst_CityFareCodes : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages shown so far in the current step. Tests compare the whole list, so an unexpected
    // second message fails as well.
    QStringList m_shown;
    // Last agency number used. Tests increment it before use, so the first one works in 401 and no
    // two data rows share an agency.
    int m_agency = 400;

    // Sends key events instead of setting the text, because the dialogs act on what is typed:
    // lower case becomes upper case and a space in a city code is dropped.
    void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->clear();
        QTest::keyClicks(Edit, Text);
    }
    // Type_ is the position in the type list; 0 is stored as codeType 'A' and 1 matches the rows
    // with 'R'. The Add button is left to the caller.
    void EnterCity(TfmAddModifyCityCodeDlg &Dlg, const QString &Code, const QString &Name, int Type_)
    {
        Type(Dlg.EditCityCode, Code);
        Type(Dlg.EditCityName, Name);
        Dlg.ComboBoxType->setCurrentIndex(Type_);
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("citycodes"));
    }
    void cleanupTestCase()
    {
        // Drops the handler that captured this, so that nothing can call into the test object
        // after it is gone.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void cityLookups_data() { EngineRows(); }
    void cityLookups()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // The city number is made from the agency: agency 401 gets 104011, 104012 and 104013,
        // which leaves room for ten numbers per agency without a clash.
        const QString insert = QStringLiteral("insert into city (cityNo, city, cityName, stateCountry, countryCode, "
                                              "codeType, Agency_LinkNo) values (:N, :C, :NAME, :S, :CC, 'A', :A)");
        m_dbs.Exec(engine, insert, {{"N", 100000 + agency * 10 + 1}, {"C", "BOS"}, {"NAME", "Boston"}, {"S", "MA"}, {"CC", "US"}, {"A", agency}});
        m_dbs.Exec(engine, insert,
                   {{"N", 100000 + agency * 10 + 2}, {"C", "YUL"}, {"NAME", "Montreal"}, {"S", "QC"}, {"CC", "CA"}, {"A", agency}});
        // A filter-like code is only ever a value.
        m_dbs.Exec(engine, insert,
                   {{"N", 100000 + agency * 10 + 3}, {"C", "X'Y"}, {"NAME", "Quote"}, {"S", "ON"}, {"CC", "CA"}, {"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCityCode>(session.Connection.get());
        // Boston is stored with "MA", yet its province is empty; the two rows with country code CA
        // return theirs.
        QCOMPARE(dm->GetCityProvince(QStringLiteral("BOS")), QString());
        // Codes are stored in upper case and found when asked for in lower case.
        QCOMPARE(dm->GetCityName(QStringLiteral("bos"), QStringLiteral("A")), QStringLiteral("Boston"));
        QCOMPARE(dm->GetCityProvince(QStringLiteral("yul")), QStringLiteral("QC"));
        QCOMPARE(dm->GetCityProvince(QStringLiteral("x'y")), QStringLiteral("ON"));
        // If this text were pasted into a filter, its quote would end the value and the rest would
        // match other cities. Taken as a value it matches nothing, and the name stays empty.
        QCOMPARE(dm->GetCityName(QStringLiteral("BOS' or city<>'"), QString()), QString());
        QCOMPARE(dm->GetCityName(QStringLiteral("ZZZ"), QString()), QString());
    }

    void cityDialog_data() { EngineRows(); }
    void cityDialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // One YUL row of type 'R' is present from the start, so the same code can be tried with
        // another type as well as with its own.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into city (cityNo, city, cityName, countryCode, codeType, inter_LinkCode, "
                                  "Agency_LinkNo) values (:N, 'YUL', 'Montreal Central', 'CA', 'R', 'D', :A)"),
                   {{"A", agency}, {"N", 100000 + agency * 10}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyCityCodeDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);

        // Accepted although YUL is already listed, because the existing row has another type: code
        // and type together must be unique.
        EnterCity(dlg, QStringLiteral("yul"), QStringLiteral("Montreal Trudeau"), 0);
        QCOMPARE(dlg.EditCityCode->text(), QStringLiteral("YUL"));
        dlg.EditLatitude->setText(QStringLiteral("45.4706"));
        dlg.EditLongitude->setText(QStringLiteral("-73.7408"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);

        // An entry that must be refused, with the message expected for it.
        struct TCase
        {
            const char *Code;
            int Type;
            const char *Message;
        };
        // The first case clashes with the row just added, the second has two characters, and the
        // third clashes with the 'R' row inserted by SQL.
        for (const TCase &c : {TCase{"YUL", 0, "Duplicate City Code"}, TCase{"YU", 0, "City Code Must Be Three Characters"},
                               TCase{"YUL", 1, "Duplicate City Code"}}) {
            m_shown.clear();
            EnterCity(dlg, QString::fromLatin1(c.Code), QStringLiteral("Again"), c.Type);
            // Switched on by hand so that the click reaches the dialog's check, whatever state the
            // button was left in; a refusal turns it off again, as verified below.
            dlg.AddButton->setEnabled(true);
            dlg.AddButton->click();
            QCOMPARE(m_shown, QStringList{QString::fromLatin1(c.Message)});
            QVERIFY(!dlg.AddButton->isEnabled());
            QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        }
        // A pasted blank is refused; the space key never types one.
        m_shown.clear();
        // setText bypasses the key handling, as pasting does, so the blank gets into the edit and
        // has to be caught when adding.
        dlg.EditCityCode->setText(QStringLiteral("Y L"));
        dlg.AddButton->setEnabled(true);
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("City Code Cannot Contain Spaces")});
        dlg.EditCityCode->clear();
        QTest::keyClicks(dlg.EditCityCode, QStringLiteral("A B"));
        QCOMPARE(dlg.EditCityCode->text(), QStringLiteral("AB"));

        // Updating a row without changing its code is no duplicate of itself.
        m_shown.clear();
        // Row 0 is the 'R' row, as the texts stored at the end show. Only its name is changed, so
        // the duplicate check has to leave out the row being updated.
        dlg.AddModifyListView->SelectRow(0);
        Type(dlg.EditCityName, QStringLiteral("Montreal Gare Centrale"));
        QVERIFY(dlg.UpdateButton->isEnabled());
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, QStringList());

        // The dialog hands back the code of the row selected when Ok is clicked.
        dlg.AddModifyListView->SelectRow(1);
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.SelCityCode, QStringLiteral("YUL"));
        // Both changes are saved by the one Ok: the added row and the renamed one, in the order of
        // their type.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select codeType || ':' || cityName from city where "
                                                    "Agency_LinkNo=:A order by codeType"),
                             {{"A", agency}}),
                 QStringLiteral("A:Montreal Trudeau,R:Montreal Gare Centrale"));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select latitude from city where codeType='A' and Agency_LinkNo=:A"),
                             {{"A", agency}})
                     .toDouble(),
                 45.4706);

        // Opened again on a code: that row is selected and listed with four decimals.
        TfmAddModifyCityCodeDlg again(nullptr, session.Connection.get());
        // Set before show(), because the row is looked up when the dialog opens; lower case is
        // accepted here too.
        again.SelCityCode = QStringLiteral("yul");
        again.show();
        QCOMPARE(again.EditCityCode->text(), QStringLiteral("YUL"));
        int airports = 0;
        // Goes through all rows and skips those of another type, so the check does not depend on
        // the order of the list. Selecting a row loads it into the edits, where the coordinates
        // are read.
        for (int r = 0; r < again.AddModifyListView->ItemCount(); ++r) {
            again.AddModifyListView->SelectRow(r);
            if (again.ComboBoxType->currentIndex() != 0)
                continue;
            ++airports;
            QCOMPARE(again.EditLatitude->text(), QStringLiteral("45.4706"));
            QCOMPARE(again.EditLongitude->text(), QStringLiteral("-73.7408"));
        }
        // Without this count the test would pass even if the loop had found no row of type 0 to
        // check.
        QCOMPARE(airports, 1);
        again.reject();
    }

    void fareRenamed_data() { EngineRows(); }
    void fareRenamed()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // The description carries the original code, so after a rename "Fare BU" still tells which
        // row it was.
        for (const char *code : {"BU", "EC"})
            m_dbs.Exec(engine,
                       QStringLiteral("insert into FareCode (FareCode, FareDesc, Agency_LinkNo) values (:C, :D, :A)"),
                       {{"C", code}, {"D", QStringLiteral("Fare %1").arg(QLatin1String(code))}, {"A", agency}});
        // Another agency's BU stays as it is.
        m_dbs.Exec(engine, QStringLiteral("insert into FareCode (FareCode, FareDesc, Agency_LinkNo) values ('BU', "
                                          "'Other', :A)"),
                   {{"A", agency + 1000}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyFareCodeDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        dlg.AddModifyListView->SelectRow(0);
        QCOMPARE(dlg.EditFareCode->text(), QStringLiteral("BU"));

        // Renamed to a code another row has: refused before anything is saved.
        Type(dlg.EditFareCode, QStringLiteral("ec"));
        // "ec" is turned into EC, which the other row has, so the clash is found in spite of the
        // different case.
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate Fare Code")});
        m_shown.clear();
        Type(dlg.EditFareCode, QString());
        // Forced on so that the blank code reaches the check behind the button.
        dlg.UpdateButton->setEnabled(true);
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Fare Code Cannot Be Blank")});
        m_shown.clear();

        Type(dlg.EditFareCode, QStringLiteral("bx"));
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, QStringList());
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // After Ok the dialog reports the new code, not the one the row had when it was selected.
        QCOMPARE(dlg.SelectedFareCode, QStringLiteral("BX"));
        // BX with the text "Fare BU" shows that the row was renamed in place: the description
        // stayed, and there is neither a leftover BU nor a third row.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select FareCode || ':' || FareDesc from FareCode where "
                                                    "Agency_LinkNo=:A order by FareCode"),
                             {{"A", agency}}),
                 QStringLiteral("BX:Fare BU,EC:Fare EC"));
        // The BU row of the other agency must survive, so the rename has to be limited to the
        // session's agency as well as to the old code.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select FareDesc from FareCode where Agency_LinkNo=:A"),
                             {{"A", agency + 1000}}),
                 QStringLiteral("Other"));

        // A description alone is an ordinary update.
        TfmAddModifyFareCodeDlg again(nullptr, session.Connection.get());
        again.show();
        // The rows are now BX and EC, so row 1 is EC.
        again.AddModifyListView->SelectRow(1);
        Type(again.EditFareDesc, QStringLiteral("Economy"));
        again.UpdateButton->click();
        again.Button1->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select FareDesc from FareCode where FareCode='EC' and "
                                                    "Agency_LinkNo=:A"),
                             {{"A", agency}}),
                 QStringLiteral("Economy"));
    }

    // Both dialogs are looked up by their action names, which are plain text and would otherwise
    // fail only when a menu uses them.
    void menuActions()
    {
        QVERIFY(TShellActions::Has(QStringLiteral("AddModifyCityCode")));
        QVERIFY(TShellActions::Has(QStringLiteral("AddModifyFareCode")));
    }
};

// The dialogs are real widgets, so a full application object is needed even when nothing appears
// on a screen.
QTEST_MAIN(tst_CityFareCodes)
#include "tst_CityFareCodes.moc"
