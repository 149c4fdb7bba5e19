#include "AppSessionFixture.h"

#include "controls/TQLXComboBank.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/TGlobalLookupLists.h"
#include "database/schema/AgencyStarterRows.h"
#include "platform/sql/TSqlConnection.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMLocalBaseQuery.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

namespace
{
const QString kStartupPickersPassword = QStringLiteral("Pick#Pass7");
} // namespace

// The session module makes the profile and G/L account pickers when the
// program starts: every profile and account edit searches through them, a
// profile search through the profile picker answers once the user is logged
// in, and both pickers are gone with the session.
class tst_StartupPickers : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("PICKERS"), [](TSqlEngine, TLoginFixture &f, int today) {
            f.AddUser("CLERK", kStartupPickersPassword, today, 1, 1);
            f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, IsActive) "
                   "values (40, 1, 'C', 'Acme Travel', 'ACME TRAVEL', 'Y')");
            // A euro account at 1.2500, stored scaled as the Bank Accounts window keeps it.
            f.Exec("insert into Bank (BankNo, Agency_LinkNo, Name, Remarks, CurrCode, ConvRate, IsActive) "
                   "values (7, 1, 'Euro Bank', 'Euro account', 'EUR', 12500, 'Y')");
            // The G/L categories a first run makes for the agency.
            auto c = f.Db().Connect();
            auto t = c->StartTransaction();
            AgencyStarterRows::Add(*t, 1);
            t->Commit();
        });
    }
    void cleanupTestCase() { m_app.Clear(); }
    void init() { m_app.Init(); }
    void cleanup() { m_app.Cleanup(); }

    void pickers_data() { TAppSessionTests::EngineRows(); }
    void pickers()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(m_app.LogIn(engine, QStringLiteral("CLERK"), kStartupPickersPassword));
        TDMLocalBaseQuery *profiles = TVKProfileEdit::DefaultDSProvider();
        QVERIFY(profiles);
        QCOMPARE(profiles->ClassName(), QStringLiteral("TDMLocalSelectProfile"));
        QVERIFY(TVKGLNoEdit::DefaultDSProvider());
        QCOMPARE(TVKGLNoEdit::DefaultDSProvider()->ClassName(), QStringLiteral("TDMLocalSelectGLAcct"));

        profiles->PrepareQuery();
        profiles->ParamByName(QStringLiteral("ProfileNameCombo")).SetAsInteger(5);
        profiles->ParamByName(QStringLiteral("ProfileName")).SetAsString(QStringLiteral("ACME"));
        profiles->RunQuery();
        TClientDataSet &rows = *profiles->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt(), qint64(40));

        m_app.Cleanup();
        QVERIFY(!TVKProfileEdit::DefaultDSProvider());
        QVERIFY(!TVKGLNoEdit::DefaultDSProvider());
    }

    // The bank list the login builds gives the bank picker a foreign account's own rate.
    void bankRateReachesThePicker_data() { TAppSessionTests::EngineRows(); }
    void bankRateReachesThePicker()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(m_app.LogIn(engine, QStringLiteral("CLERK"), kStartupPickersPassword));
        QString line;
        for (const QString &l : TGlobalLookupLists::Instance().BankList)
            if (l.section(QLatin1Char('\t'), 0, 0) == QLatin1String("7"))
                line = l;
        QVERIFY2(!line.isEmpty(), qPrintable(TGlobalLookupLists::Instance().BankList.join(QLatin1Char('|'))));
        QCOMPARE(line.section(QLatin1Char('\t'), 2, 2), QStringLiteral("EUR"));
        QCOMPARE(TQLXComboBank::ParseConvRate(line.section(QLatin1Char('\t'), 3, 3)), qint64(12500));
    }

    // Every G/L edit made after the login keeps to the agency's account numbers, and the
    // range error names them.
    void glEditsTakeTheAgencyRange_data() { TAppSessionTests::EngineRows(); }
    void glEditsTakeTheAgencyRange()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(m_app.LogIn(engine, QStringLiteral("CLERK"), kStartupPickersPassword));
        TLoginFixture &f = m_app.F(engine);
        const int low = f.Value("select min(MinGLNo) from GLCategory where Agency_LinkNo=1").toInt();
        const int high = f.Value("select max(MaxGLNo) from GLCategory where Agency_LinkNo=1").toInt();
        QVERIFY(low > 0 && high > low);
        TVKGLNoEdit edit;
        QCOMPARE(edit.GLMin, low);
        QCOMPARE(edit.GLMax, high);
        QString message;
        try {
            edit.SetGLNo(low - 1);
        } catch (const Exception &e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("Invalid G/L Number: Must Be In Range %1 To %2").arg(low).arg(high));
    }
};

QTEST_MAIN(tst_StartupPickers)
#include "tst_StartupPickers.moc"
