/*
 * Checks how stored user rights become answers to whether something is allowed. Numeric flags turn
 * into access types, which TQMUserPermissions consults for profiles and activities; it also keeps
 * agent and branch lists together with a comma text of each. The tests fill these objects in
 * memory, change them in different orders and compare answers and texts after each change. The
 * last test takes the other path, reading the items of a user profile row into
 * TKDVUserPermissions.
 */
#include "database/login/TUserProfileStore.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/permissions/UserProfilePermissions.h"

#include <QtTest>

using SecurityAccessTypes::AllAccessTypes;
using SecurityAccessTypes::IntToSecAccessTypes;

// Lets QVariant carry the enum, which addColumn and QFETCH rely on. It must stand at namespace
// scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(TSecAccessType)

class TestUserPermissions : public QObject
{
    Q_OBJECT
private slots:
    void intToSecAccessTypes_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("del");
        QTest::newRow("none") << 0 << false << false << false;
        QTest::newRow("read") << 1 << true << false << false;
        QTest::newRow("write") << 2 << false << true << false;
        QTest::newRow("delete") << 4 << false << false << true;
        QTest::newRow("all") << 7 << true << true << true;
        // 8 + 16 + 2 is 26, and of its low three bits only 2 is set, so write alone remains.
        QTest::newRow("higher bits ignored") << (8 | 16 | 2) << false << true << false;
        // In two's complement -1 has each bit set, so the three low ones give read, write and
        // delete.
        QTest::newRow("negative keeps low bits") << -1 << true << true << true;
    }
    void intToSecAccessTypes()
    {
        QFETCH(int, flags);
        QFETCH(bool, read);
        QFETCH(bool, write);
        QFETCH(bool, del);
        const TSecAccessTypes t = IntToSecAccessTypes(flags);
        QCOMPARE(t.testFlag(TSecAccessType::atRead), read);
        QCOMPARE(t.testFlag(TSecAccessType::atWrite), write);
        QCOMPARE(t.testFlag(TSecAccessType::atDelete), del);
        // Bits dropped on the way in must not return on the way out: 26 may come back as 2 but not
        // as 26.
        QVERIFY(SecurityAccessTypes::SecAccessTypesToInt(t) <= 7);
    }

    void kdv_createAndReset()
    {
        TKDVUserPermissions p;
        QCOMPARE(p.InvoicePermissions, 3);
        QCOMPARE(p.PaymentPermissions, 3);
        QCOMPARE(p.ProfilePermissions, 3);
        QCOMPARE(p.GLPermissions, 3);
        QCOMPARE(p.AllowBankGroup, -1);
        QCOMPARE(p.AllowBranchGroup, -1);
        QCOMPARE(p.AllowGLBranchGroup, -1);
        QVERIFY(!p.KDVEnabled);

        // These fields get values other than their defaults, so that Reset has something visible
        // to undo. Authorization is the exception that it must leave alone.
        p.KDVEnabled = true;
        p.InvoicePermissions = 2;
        p.AllowBankList = QStringLiteral("*");
        p.AllowVoidPayMethods = 65535;
        p.Authorization = 5;
        p.Reset();
        QVERIFY(!p.KDVEnabled);
        QCOMPARE(p.InvoicePermissions, 3);
        QVERIFY(p.AllowBankList.isEmpty());
        QCOMPARE(p.AllowVoidPayMethods, 0);
        QCOMPARE(p.Authorization, 5); // kept across Reset
    }

    // The two kinds of rights start out differently. A new object refuses reading for the six
    // profile codes, and Reset opens the three activities but leaves the profile rights as they
    // were. Code that relies on Reset alone therefore still has to set the profile rights.
    void qm_newObjectHasNoProfileRights()
    {
        TQMUserPermissions p;
        for (const char *code : {"I", "C", "V", "S", "A", "O"})
            QVERIFY(!p.CheckProfilePermission(QString::fromLatin1(code), TSecAccessType::atRead));
        p.Reset();
        for (int act : {0, 1, 2})
            for (auto r : {TSecAccessType::atRead, TSecAccessType::atWrite, TSecAccessType::atDelete})
                QVERIFY(p.CheckPermittedOnActivity(act, r));
        // Reset does not touch the profile-type rights.
        QVERIFY(!p.CheckProfilePermission(QStringLiteral("I"), TSecAccessType::atRead));
    }

    void checkProfilePermission_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TSecAccessType>("right");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("individual read") << "I" << TSecAccessType::atRead << true;
        // The individual rights are set to 3, which is read plus write; delete is bit 4 and so is
        // missing.
        QTest::newRow("individual delete not granted") << "I" << TSecAccessType::atDelete << false;
        // Codes are compared with their case, so a lower-case letter counts as unknown.
        QTest::newRow("lower-case i refused") << "i" << TSecAccessType::atRead << false;
        QTest::newRow("company write") << "C" << TSecAccessType::atWrite << true;
        QTest::newRow("vendor delete") << "V" << TSecAccessType::atDelete << true;
        QTest::newRow("vendor provider has none") << "S" << TSecAccessType::atRead << false;
        QTest::newRow("agent read") << "A" << TSecAccessType::atRead << true;
        QTest::newRow("other write not granted") << "O" << TSecAccessType::atWrite << false;
        // A code other than the six known letters is refused quietly, without an exception. The
        // same goes for an empty code and for one that merely begins with a known letter.
        QTest::newRow("unknown code") << "X" << TSecAccessType::atRead << false;
        QTest::newRow("empty code") << "" << TSecAccessType::atRead << false;
        QTest::newRow("two letters") << "IC" << TSecAccessType::atRead << false;
    }
    void checkProfilePermission()
    {
        QFETCH(QString, code);
        QFETCH(TSecAccessType, right);
        QFETCH(bool, allowed);
        TQMUserPermissions p;
        // The masks differ for most profile types, so a code that looked up the wrong field would
        // give a wrong answer in some row.
        p.IndProfileAccessRights = IntToSecAccessTypes(3);
        p.ComProfileAccessRights = IntToSecAccessTypes(2);
        p.VenProfileAccessRights = AllAccessTypes;
        p.VenProvProfileAccessRights = {};
        p.AgentProfileAccessRights = IntToSecAccessTypes(1);
        p.OthProfileAccessRights = IntToSecAccessTypes(1);
        QCOMPARE(p.CheckProfilePermission(code, right), allowed);
    }

    void checkPermittedOnActivity_data()
    {
        QTest::addColumn<int>("actType");
        QTest::addColumn<TSecAccessType>("right");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("reminder read") << 0 << TSecAccessType::atRead << true;
        QTest::newRow("reminder delete withheld") << 0 << TSecAccessType::atDelete << false;
        QTest::newRow("note write") << 1 << TSecAccessType::atWrite << true;
        QTest::newRow("note read withheld") << 1 << TSecAccessType::atRead << false;
        QTest::newRow("mailer delete") << 2 << TSecAccessType::atDelete << true;
        // Values outside the known range give false, except -1, -2 and -3, which raise in the next
        // test.
        QTest::newRow("unknown 3 is false") << 3 << TSecAccessType::atRead << false;
        QTest::newRow("unknown -4 is false") << -4 << TSecAccessType::atRead << false;
    }
    void checkPermittedOnActivity()
    {
        QFETCH(int, actType);
        QFETCH(TSecAccessType, right);
        QFETCH(bool, allowed);
        TQMUserPermissions p;
        p.Reset();
        // Reset has just granted everything, so each of the three masks now takes rights away. 1 |
        // 2 leaves read and write but no delete.
        p.ReminderAccessRights = IntToSecAccessTypes(1 | 2);
        p.NotesAccessRights = IntToSecAccessTypes(2);
        p.MailerAccessRights = IntToSecAccessTypes(4);
        QCOMPARE(p.CheckPermittedOnActivity(actType, right), allowed);
    }

    void checkPermittedOnActivity_raises_data()
    {
        QTest::addColumn<int>("actType");
        QTest::newRow("-1") << -1;
        QTest::newRow("-2") << -2;
        QTest::newRow("-3") << -3;
    }
    void checkPermittedOnActivity_raises()
    {
        QFETCH(int, actType);
        TQMUserPermissions p;
        try {
            p.CheckPermittedOnActivity(actType, TSecAccessType::atRead);
            // Reached only when the call returned normally; without it a missing exception would
            // pass unnoticed.
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("TQMUserPermissions.CheckPermittedOnActivity unknown value ActTypeNo=%1").arg(actType));
        }
    }

    void agentText_data()
    {
        QTest::addColumn<QList<qint32>>("agents");
        QTest::addColumn<qint32>("defAgent");
        QTest::addColumn<QString>("text");
        // The default comes first and is then skipped in the list, so 12 and 7 with default 7 give
        // 7,12.
        QTest::newRow("default listed first, not repeated") << QList<qint32>{12, 7} << 7 << "7,12";
        // A default of 0 would lead to 0,12,7, and the leading zero is taken off together with its
        // comma.
        QTest::newRow("default 0 dropped with its comma") << QList<qint32>{12, 7} << 0 << "12,7";
        // With no agents there is no comma to remove, so the text stays 0 and is not empty.
        QTest::newRow("default 0 and no agents stays 0") << QList<qint32>{} << 0 << "0";
        QTest::newRow("default only") << QList<qint32>{} << 9 << "9";
        // Only a leading zero that comes from the default is dropped. A zero in the list itself
        // stays.
        QTest::newRow("agent 0 listed after a default") << QList<qint32>{0, 4} << 5 << "5,0,4";
    }
    void agentText()
    {
        QFETCH(QList<qint32>, agents);
        QFETCH(qint32, defAgent);
        QFETCH(QString, text);
        // Objects a and b get the same data in opposite order. Both must end with the same text,
        // so a change to the default and a change to the list each have to refresh it.
        TQMUserPermissions a; // default set after the list
        a.SetUserSecurityAgents(agents);
        a.SetDefAgentProfile_LinkNo(defAgent);
        QCOMPARE(a.AgentsAllowedCommaText(), text);
        TQMUserPermissions b; // list filled after the default, one by one
        b.SetDefAgentProfile_LinkNo(defAgent);
        for (qint32 n : agents)
            b.AddUserSecurityAgent(n);
        QCOMPARE(b.AgentsAllowedCommaText(), text);
        // The default agent is allowed even when it is 0 and was left out of the text. With agents
        // 12 and 7 the text is 12,7, yet agent 0 passes, so the text alone does not tell who is
        // allowed.
        QVERIFY(a.IsAgentInAllowedAgents(defAgent));
        for (qint32 n : agents)
            QVERIFY(a.IsAgentInAllowedAgents(n));
        QVERIFY(!a.IsAgentInAllowedAgents(99999));
    }

    void viewOwnProfile_data()
    {
        QTest::addColumn<bool>("ownOnly");
        QTest::addColumn<QList<qint32>>("agents");
        QTest::addColumn<qint32>("defAgent");
        QTest::addColumn<qint64>("agentNo");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("flag off allows anyone") << false << QList<qint32>{} << 0 << qint64(55) << true;
        // The default is 0 here, and it counts as the user's own agent even though the list is
        // empty.
        QTest::newRow("agent 0 with empty list") << true << QList<qint32>{} << 0 << qint64(0) << true;
        QTest::newRow("own agent") << true << QList<qint32>{} << 7 << qint64(7) << true;
        QTest::newRow("listed agent") << true << QList<qint32>{12, 30} << 7 << qint64(30) << true;
        QTest::newRow("unlisted agent") << true << QList<qint32>{12, 30} << 7 << qint64(31) << false;
        // 12 is the beginning of 123, so searching the comma text for a piece would wrongly allow
        // it. Whole numbers have to be compared.
        QTest::newRow("prefix of a listed number") << true << QList<qint32>{123} << 0 << qint64(12) << false;
        // 4294967308 is 2^32 + 12. Cut to 32 bits it would become 12, which is on the list, so the
        // comparison has to keep all 64 bits.
        QTest::newRow("beyond 32 bits") << true << QList<qint32>{12} << 0 << qint64(4294967308) << false;
    }
    void viewOwnProfile()
    {
        QFETCH(bool, ownOnly);
        QFETCH(QList<qint32>, agents);
        QFETCH(qint32, defAgent);
        QFETCH(qint64, agentNo);
        QFETCH(bool, allowed);
        TQMUserPermissions p;
        p.ViewOwnProfilesOnly = ownOnly;
        p.SetDefAgentProfile_LinkNo(defAgent);
        p.SetUserSecurityAgents(agents);
        QCOMPARE(p.CheckViewOwnProfilePermission(agentNo), allowed);
    }

    void branches_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QList<qint32>>("branches");
        QTest::addColumn<bool>("useRestrictions");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("probe");
        QTest::addColumn<bool>("allowed");
        // With the flag off the stored branches have no effect: the text is empty, and branch 9 is
        // allowed though only 1 and 2 are listed.
        QTest::newRow("flag off allows all") << false << QList<qint32>{1, 2} << false << "" << 9 << true;
        QTest::newRow("flag on, listed") << true << QList<qint32>{1, 2} << true << "1,2" << 2 << true;
        QTest::newRow("flag on, unlisted") << true << QList<qint32>{1, 2} << true << "1,2" << 3 << false;
        // With the flag on and no branches, UseBranchRestrictions returns false while
        // IsBranchAllowed still refuses. A caller must not take that false to mean that each
        // branch is open.
        QTest::newRow("flag on, empty list refuses all") << true << QList<qint32>{} << false << "" << 1 << false;
        QTest::newRow("one branch, no trailing comma") << true << QList<qint32>{40} << true << "40" << 40 << true;
    }
    void branches()
    {
        QFETCH(bool, flag);
        QFETCH(QList<qint32>, branches);
        QFETCH(bool, useRestrictions);
        QFETCH(QString, text);
        QFETCH(int, probe);
        QFETCH(bool, allowed);
        TQMUserPermissions p;
        // The list is filled while the flag is still off, so switching the flag on has to bring
        // the text up to date.
        p.SetAllowedBranches(branches);
        p.SetUseBranchRestrictions(flag);
        QCOMPARE(p.UseBranchRestrictions(), useRestrictions);
        QCOMPARE(p.AllowedBranchesCommaText(), text);
        QCOMPARE(p.IsBranchAllowed(probe), allowed);
        // The text follows later changes of the list too.
        p.AddAllowedBranch(77);
        // Holds in each row, though for different reasons: with the flag off no branch is refused,
        // and with it on 77 has just been listed.
        QCOMPARE(p.IsBranchAllowed(77), true);
        if (flag)
            QVERIFY(p.AllowedBranchesCommaText().endsWith(QStringLiteral("77")));
    }

    void qm_resetClearsLists()
    {
        TQMUserPermissions p;
        p.SetAllowedBranches({1, 2});
        p.SetUseBranchRestrictions(true);
        p.SetUserSecurityAgents({5});
        p.SetDefAgentProfile_LinkNo(3);
        // Set before Reset so that the last check can show that profile rights survive it.
        p.IndProfileAccessRights = AllAccessTypes;
        p.Reset();
        QVERIFY(p.AllowedBranches().isEmpty());
        QVERIFY(p.UserSecurityAgents().isEmpty());
        QVERIFY(!p.UseBranchRestrictions());
        QCOMPARE(p.AllowedBranchesCommaText(), QString());
        // Reset leaves this text empty, although a default of 0 with no agents gives 0 when it is
        // set through SetDefAgentProfile_LinkNo.
        QCOMPARE(p.AgentsAllowedCommaText(), QString());
        QCOMPARE(p.DefAgentProfile_LinkNo(), 0);
        // The text is rebuilt again by the next change.
        p.AddUserSecurityAgent(9);
        // The rebuilt text starts from default 0, which is dropped again because an agent follows
        // it.
        QCOMPARE(p.AgentsAllowedCommaText(), QStringLiteral("9"));
        QVERIFY(p.CheckProfilePermission(QStringLiteral("I"), TSecAccessType::atDelete));
    }

    // Code that catches the base class can tell the permission errors apart by ClassName, so each
    // class has to report its own name.
    void exceptionsKeepTheirClass()
    {
        try {
            throw EDeletePermissionException(QStringLiteral("no"));
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), QStringLiteral("EDeletePermissionException"));
        }
        QCOMPARE(EViewPermissionException(QString()).ClassName(), QStringLiteral("EViewPermissionException"));
        QCOMPARE(EUpdatePermissionException(QString()).ClassName(), QStringLiteral("EUpdatePermissionException"));
        QCOMPARE(EInsertUpdatePermissionException(QString()).ClassName(),
                 QStringLiteral("EInsertUpdatePermissionException"));
    }

    // A new agency's first user: every area, every bank, branch and G/L branch (stored as
    // "all", so entries added later are in), card numbers, every void pay method; an
    // ordinary login, so the items themselves give it all.
    void fullRightsItems_data()
    {
        QTest::addColumn<QString>("login");
        QTest::newRow("first user") << QStringLiteral("ADMIN");
        QTest::newRow("any other name") << QStringLiteral("OWNER");
    }
    void fullRightsItems()
    {
        QFETCH(QString, login);
        // The row is filled by hand, so the reading of the items is tested without a stored
        // profile.
        TUserProfileRow row;
        row.LoginName = login;
        row.Authorization = 2;
        row.Items = UserProfilePermissions::FullRightsItems();
        TKDVUserPermissions p;
        UserProfilePermissions::GetKDVPermissions(row, p);
        QVERIFY(p.KDVEnabled);
        QCOMPARE(p.Authorization, 2);
        // A fresh object has 3 in these four fields, so finding 2 proves that the levels were read
        // from the items.
        for (int level : {p.InvoicePermissions, p.PaymentPermissions, p.ProfilePermissions, p.GLPermissions})
            QCOMPARE(level, 2);
        // Joining the three lists lets one comparison cover them, and a failure shows which one
        // lacks its star.
        QCOMPARE(QStringList({p.AllowBankList, p.AllowBranchList, p.AllowGLBranchList}).join(QLatin1Char(' ')),
                 QStringLiteral("* * *"));
        QVERIFY(p.EnableViewFullCCNo);
        QVERIFY(p.EnableCCReportGenerator);
        QVERIFY(!p.DisableJEClosedPeriod);
        // 65535 has its sixteen low bits set, and the field holds 0 after a Reset.
        QCOMPARE(p.AllowVoidPayMethods, 65535);
        QCOMPARE(p.DisabledMenuItems, QString());
        // Access comes from the star lists alone, so no group may be set beside them.
        for (int group : {p.AllowBankGroup, p.AllowBranchGroup, p.AllowGLBranchGroup})
            QCOMPARE(group, TKDVUserPermissions::NoGroup);
    }
};

// The macro defines main(), so each of these test sources has to be built into a program of its
// own.
QTEST_GUILESS_MAIN(TestUserPermissions)
#include "tst_UserPermissions.moc"
