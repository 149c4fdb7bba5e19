// The whole program's main menu, linked as veskowin links it: every entry opens something
// some area registered, or is on the list below of entries left out on purpose. The main
// window hides an entry whose action nobody registered, so a misnamed action would
// otherwise only show as a missing menu item.

#include "app/MainMenuTable.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Entries the program shows only when something outside it is present, or never.
const QHash<QString, QString> &LeftOut()
{
    static const QHash<QString, QString> l = {
        // The viewer of saved report files is not built; its item stays hidden.
        {QStringLiteral("CRViewer1"), QStringLiteral("report-file viewer not built")},
        // Hidden by design: no dialog exists for them.
        {QStringLiteral("AccountGroup1"), QStringLiteral("hidden, no action")},
        {QStringLiteral("TASFForm1"), QStringLiteral("hidden, no dialog for this id")},
        // Programs outside Vesko, named in the machine's settings or found on the path.
        {QStringLiteral("Calculator1"), QStringLiteral("desktop calculator")},
        {QStringLiteral("Download1"), QStringLiteral("download program")},
        {QStringLiteral("BackupRestore1"), QStringLiteral("backup program")},
        {QStringLiteral("ReleaseNotes1"), QStringLiteral("release-notes address")},
    };
    return l;
}

// Whether the entry's own action is registered; true for menus, separators and the main
// window's own items that need nothing outside.
bool Registered(const TMainMenuEntry &E)
{
    switch (E.Kind) {
    case TMainMenuEntry::mkAction:
    case TMainMenuEntry::mkTab: return !E.Action.isEmpty() && TShellActions::Has(E.Action);
    case TMainMenuEntry::mkReport: return TShellActions::HasReport(E.Tag);
    case TMainMenuEntry::mkShell: return !LeftOut().contains(E.Name);
    case TMainMenuEntry::mkMenu:
    case TMainMenuEntry::mkSeparator: return true;
    }
    return false;
}
} // namespace

class tst_MainMenuRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Translate::TranslationManager();
        GlobalConsts::InitTranslatedConstants();
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
    }

    void everyEntryRegistered_data()
    {
        QTest::addColumn<QString>("name");
        for (const TMainMenuEntry &e : MainMenuTable::Entries())
            if (e.Kind != TMainMenuEntry::mkMenu && e.Kind != TMainMenuEntry::mkSeparator)
                QTest::newRow(qPrintable(e.Name)) << e.Name;
    }
    // Each item runs a registered action, and whatever it runs after OK is registered too.
    void everyEntryRegistered()
    {
        QFETCH(QString, name);
        for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
            if (e.Name != name)
                continue;
            if (!LeftOut().contains(name))
                QVERIFY2(Registered(e), qPrintable(QStringLiteral("nothing registers \"%1\"").arg(e.Action)));
            if (!e.AfterOk.isEmpty())
                QVERIFY2(TShellActions::Has(e.AfterOk),
                         qPrintable(QStringLiteral("nothing registers \"%1\" run after OK").arg(e.AfterOk)));
        }
    }

    // The list shrinks as entries are built: an entry on it that the program registers, or
    // that the table no longer has, fails here.
    void leftOutListCurrent()
    {
        for (auto it = LeftOut().cbegin(); it != LeftOut().cend(); ++it) {
            bool found = false;
            for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
                if (e.Name != it.key())
                    continue;
                found = true;
                if (e.Kind == TMainMenuEntry::mkAction)
                    QVERIFY2(!Registered(e), qPrintable(it.key() + QStringLiteral(" is built now; take it off the list")));
            }
            QVERIFY2(found, qPrintable(it.key() + QStringLiteral(" is not in the menu")));
        }
    }

    void everyQueryTabRegistered()
    {
        for (const MainMenuTable::TTab &t : MainMenuTable::Tabs())
            QVERIFY2(TShellActions::Has(t.Action), qPrintable(t.Action));
    }

    // A manager with every right in the first country sees every item except those the
    // country hides and those on the list.
    void shownWithFullRights()
    {
        TSessionVariables &v = TSessionVariables::Current();
        v.Clear();
        v.LoginName = QStringLiteral("MANAGER");
        v.AliasName = QStringLiteral("VESKO");
        v.InvoicePermissionLevel = v.PaymentPermissionLevel = v.ProfilePermissionLevel = v.GLPermissionLevel = 2;
        v.CountryVersionNo = 1;
        v.DatabaseEncrypted = true;
        v.EnableViewFullCCNo = v.EnableCCReportGenerator = true;
        TMainForm form;
        form.UserAuthorization = [] { return 0; };
        form.ApplyMenuPermissions();
        const QStringList hiddenByCountry = {QStringLiteral("RegionTaxRates"), QStringLiteral("N2")};
        // The card-data key is the database administrator's alone.
        const QString keyItem = QStringLiteral("DisplayEncryptionKey1");
        QStringList missing;
        for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
            if (LeftOut().contains(e.Name) || hiddenByCountry.contains(e.Name) || e.Kind == TMainMenuEntry::mkSeparator ||
                e.Name == keyItem)
                continue;
            if (!form.IsShown(e.Name))
                missing << e.Name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        QVERIFY(!form.IsShown(keyItem));
        QVERIFY(!form.IsEnabled(keyItem));
        for (const char *name : {"Received1", "Made1", "Deposit1", "Withdrawal1", "CreatePayable1", "ARCSettlement1",
                                 "Void1", "EndofPeriod2", "YearEnd2", "Groups1"})
            QVERIFY2(form.IsEnabled(QString::fromLatin1(name)), name);
        v.Clear();
    }
};

QTEST_MAIN(tst_MainMenuRegistry)
#include "tst_MainMenuRegistry.moc"
