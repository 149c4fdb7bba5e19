/*
 * Drives the dialog through its own widgets and then reads the TravelType table back, so each save
 * is judged by what reached the database. The databases are created once before the tests and
 * cleared after the last, while messages sent to the control error handler gather in a list that
 * is emptied before each test. The name check runs on plain lists with no database; the save test
 * runs its three cases per engine, each under its own agency number.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "setup/ui/TfmModifyTravelTypeDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using TTypes = QList<QPair<int, QString>>;

// The travel types dialog offscreen over two-tier sessions on each engine:
// renaming, blank rates stored as none, and the question before saving
// without an international air type.
class tst_TravelTypeDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;
    int m_agency = 600;

    // Replaces the whole content by simulated key presses, so the edit reacts as it does to a
    // user. An empty Text sends no keys and leaves the edit blank.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }

private slots:
    void initTestCase()
    {
        // The handler captures this, so cleanupTestCase must replace it before the test object
        // goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("traveltype"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmModifyTravelTypeDlg"))); }

    void intlAirType_data()
    {
        QTest::addColumn<TTypes>("types");
        QTest::addColumn<bool>("found");
        // The first number of a pair is the travel category. Only category 1 counts as air, which
        // is why "INTL Hotel" under 2 is not a match.
        QTest::newRow("INTL air") << TTypes{{1, QStringLiteral("Air")}, {1, QStringLiteral("INTL Air")}} << true;
        QTest::newRow("lower case") << TTypes{{1, QStringLiteral("intl air")}} << true;
        QTest::newRow("INTL not air") << TTypes{{2, QStringLiteral("INTL Hotel")}} << false;
        // The match is on the start of the name: "Air INTL" holds the letters but too late, and
        // "INT" is one letter short.
        QTest::newRow("INTL later in the name") << TTypes{{1, QStringLiteral("Air INTL")}} << false;
        QTest::newRow("short name") << TTypes{{1, QStringLiteral("INT")}} << false;
        QTest::newRow("none") << TTypes{} << false;
    }
    void intlAirType()
    {
        QFETCH(TTypes, types);
        QFETCH(bool, found);
        QCOMPARE(TfmModifyTravelTypeDlg::HasIntlAirType(types), found);
    }

    // Renaming the air type: to "intl..." saves at once; to another name asks,
    // and Cancel keeps the dialog open with nothing stored.
    void saveAsksWithoutIntl_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " intl") << e << QStringLiteral("intl Air") << false << false << true;
            QTest::newRow(n + " other, cancel") << e << QStringLiteral("Air Fares") << false << true << false;
            QTest::newRow(n + " other, ok") << e << QStringLiteral("Air Fares") << true << true << true;
        }
    }
    void saveAsksWithoutIntl()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, name);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        // Rows stay in the tables between cases, so a new number (601 for the first) keeps
        // TravelTypeNo 1 and 2 from mixing with earlier ones.
        const int agency = ++m_agency;
        // Type 2 carries the INTL prefix outside the air category, so renaming type 1 to "Air
        // Fares" must still ask. The rate of 500 makes a later null provably the dialog's doing.
        for (const auto &[no, category, title] :
             {std::tuple{1, 1, "Domestic Air"}, std::tuple{2, 2, "INTL Hotel"}})
            m_dbs.Exec(engine,
                       QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                      "TravelType, InsideAgentRate, SortNo) values (:N, :A, :C, :T, 500, :N)"),
                       {{QStringLiteral("N"), no}, {QStringLiteral("A"), agency}, {QStringLiteral("C"), category},
                        {QStringLiteral("T"), QString::fromLatin1(title)}});
        TSetupSession session(m_dbs(engine), agency);
        TfmModifyTravelTypeDlg dlg(nullptr, session.Connection.get());
        QStringList questions;
        // Stands in for the message box: true is OK, false is Cancel, and the recorded texts show
        // whether the question came up.
        dlg.AskWarning = [&](const QString &Text) {
            questions << Text;
            return answer;
        };
        dlg.show();
        // Checked after show(), since children of a hidden dialog report themselves invisible
        // anyway.
        QVERIFY(!dlg.AddButton->isVisible() && !dlg.DeleteButton->isVisible());
        QCOMPARE(dlg.EditTTNo->text(), QStringLiteral("1"));
        QVERIFY(!dlg.UpdateButton->isEnabled());
        Type(dlg.EditTravelType, name);
        Type(dlg.EditInsideRate, QString());
        QVERIFY(dlg.UpdateButton->isEnabled());
        // Takes the edits into the dialog without an error message; the Cancel case shows that
        // they are not yet in the database.
        dlg.UpdateButton->click();
        QVERIFY(m_shown.isEmpty());
        dlg.Button1->click();
        QCOMPARE(questions, asked ? QStringList{TfmModifyTravelTypeDlg::IntlWarning()} : QStringList{});
        QCOMPARE(dlg.result() == QDialog::Accepted, saved);
        const QVariantMap p{{QStringLiteral("A"), agency}};
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TravelType from TravelType where Agency_LinkNo=:A and "
                                                    "TravelTypeNo=1"),
                             p),
                 saved ? name : QStringLiteral("Domestic Air"));
        // A saved blank rate reads back as null, not 0; after Cancel the 500 is still there, so
        // isNull() equals saved in both cases.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select InsideAgentRate from TravelType where Agency_LinkNo=:A and "
                                                    "TravelTypeNo=1"),
                             p)
                     .isNull(),
                 saved);
    }
};

QTEST_MAIN(tst_TravelTypeDlg)
#include "tst_TravelTypeDlg.moc"
