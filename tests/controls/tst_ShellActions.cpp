/*
 * Tests a registry that runs callbacks by name or by report number. One action is registered by a
 * macro before any test runs; the others are registered inside a test and removed again at its
 * end. Running something that is not registered returns false, while an exception from a callback
 * passes on to the caller.
 */
#include "controls/TShellActions.h"

#include <QtTest>

namespace
{
// Global because the macro registers its callback outside any object; the callback counts its runs
// here.
int g_started = 0;
}

// Registered from this unit as an area's ui unit does.
VESKO_REGISTER_SHELL_ACTION(TestInvoiceQuery, QStringLiteral("TfmInvoiceQueryDlg"),
                            [](QWidget *, const QVariantMap &) { ++g_started; })

// The registry of named actions and report dialogs.
class tst_ShellActions : public QObject
{
    Q_OBJECT

private slots:
    void registeredFromItsUnit()
    {
        QVERIFY(TShellActions::Has(QStringLiteral("tfminvoicequerydlg")));
        QVERIFY(TShellActions::Run(QStringLiteral("TfmInvoiceQueryDlg")));
        QCOMPARE(g_started, 1);
        // Look-ups ignore letter case, but Names gives back the spelling used when registering.
        QVERIFY(TShellActions::Names().contains(QStringLiteral("TfmInvoiceQueryDlg")));
    }

    void namesRunOrAreAbsent_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("runs");
        QTest::newRow("same name") << "NewInvoice" << "NewInvoice" << true;
        QTest::newRow("letter case ignored") << "NewInvoice" << "NEWINVOICE" << true;
        QTest::newRow("nobody registered it") << "NewInvoice" << "NewPayment" << false;
        // Nothing here registers this name, so asking for it must simply return false.
        QTest::newRow("list-view report missing") << "NewInvoice" << TShellActions::PrintListViewName() << false;
    }
    void namesRunOrAreAbsent()
    {
        QFETCH(QString, registered);
        QFETCH(QString, asked);
        QFETCH(bool, runs);
        QVariantMap seen;
        // The callback refers to the local variable seen, so it has to be unregistered before this
        // function returns.
        TShellActions::Register(registered, [&](QWidget *, const QVariantMap &Args) { seen = Args; });
        QCOMPARE(TShellActions::Has(asked), runs);
        QCOMPARE(TShellActions::Run(asked, nullptr, {{QStringLiteral("RecNo"), 42}}), runs);
        // If nothing ran, seen is still empty and the missing entry reads as 0.
        QCOMPARE(seen.value(QStringLiteral("RecNo")).toInt(), runs ? 42 : 0);
        TShellActions::Unregister(registered);
        QVERIFY(!TShellActions::Has(registered));
    }

    void reportsById()
    {
        int run = 0;
        TShellActions::RegisterReport(154, [&](QWidget *, const QVariantMap &) { ++run; });
        QVERIFY(TShellActions::HasReport(154));
        QVERIFY(TShellActions::RunReport(154));
        // The neighbouring number is not registered, so run stays at 1.
        QVERIFY(!TShellActions::RunReport(155));
        QCOMPARE(run, 1);
        TShellActions::UnregisterReport(154);
        QVERIFY(!TShellActions::RunReport(154));
    }

    void failuresReachTheCaller()
    {
        TShellActions::Register(QStringLiteral("Broken"), [](QWidget *, const QVariantMap &) {
            throw std::runtime_error("no such window");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TShellActions::Run(QStringLiteral("Broken")));
        TShellActions::Unregister(QStringLiteral("Broken"));
    }
};

// No widget is created here, so a main without a graphical application is enough.
QTEST_GUILESS_MAIN(tst_ShellActions)
#include "tst_ShellActions.moc"
