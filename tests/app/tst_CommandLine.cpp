/*
 * Feeds argument lists to CommandLine and checks what comes out. The data rows of switches() go
 * through Read, which fills a TSessionVariables and a TDebugSwitches; the fields that are set are
 * flattened into strings and compared with the row's list. The same arguments then go to
 * IsUnattended, which has to agree with the batch mode that Read found. The remaining tests cover
 * a number too large to read and the printable command line with its passwords masked.
 */
#include "app/CommandLine.h"
#include "app/TSessionVariables.h"

#include <QtTest>

// The program's switches, read as the program reads them.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void switches_data()
    {
        QTest::addColumn<QStringList>("args");
        // Expected values, "name=value" for each variable that is not empty or false.
        QTest::addColumn<QStringList>("expected");
        // "-DEBUG" is read as the next switch here, so the address stays empty and debug is still
        // turned on. -PASSWORD, in a row below, takes the same text as its value.
        QTest::newRow("update address then a switch: no value taken")
            << QStringList{"-UPDATECHECKURL", "-DEBUG"} << QStringList{"debug"};
        QTest::newRow("update address gets its slash")
            << QStringList{"-UPDATECHECKURL", "http://updates.example/v4"}
            << QStringList{"UpdateCheckURL=http://updates.example/v4/"};
        QTest::newRow("update address keeps its slash")
            << QStringList{"-updatecheckurl", "http://updates.example/"}
            << QStringList{"UpdateCheckURL=http://updates.example/"};
        // With nothing after the switch, Read must neither throw nor set a variable.
        QTest::newRow("update address last, without a value") << QStringList{"-UPDATECHECKURL"} << QStringList{};
        QTest::newRow("e-mail batch takes two values")
            << QStringList{"-EMAILBATCH", "12,15", "ap@agency.example"}
            << QStringList{"BatchMode", "BatchReportList=12,15", "BatchEmailAddress=ap@agency.example"};
        QTest::newRow("print batch") << QStringList{"-PRINTBATCH", "12"}
                                     << QStringList{"BatchMode", "BatchReportList=12"};
        // Switch names match in any case. Only the login name is upper-cased; changing the
        // password's case would make it a different password.
        QTest::newRow("lower case switch, name upper-cased, password kept")
            << QStringList{"-username", "jsmith", "-Password", "MiXed#1"}
            << QStringList{"LoginName=JSMITH", "LoginPassword=MiXed#1"};
        QTest::newRow("a value that looks like a switch is still the value")
            << QStringList{"-PASSWORD", "-DEBUG"} << QStringList{"LoginPassword=-DEBUG"};
        QTest::newRow("unknown switch and its argument ignored")
            << QStringList{"-NOSUCH", "whatever", "-ALIAS", "main"} << QStringList{"AliasName=MAIN"};
        // An unknown switch takes no value with it. If it swallowed the next argument,
        // SkipUpdateCheck would be lost.
        QTest::newRow("unknown switch before a switch") << QStringList{"-NOSUCH", "-SKIPUPDATECHECK"}
                                                        << QStringList{"SkipUpdateCheck"};
        QTest::newRow("later switch overwrites") << QStringList{"-ALIAS", "one", "-ALIAS", "two"}
                                                 << QStringList{"AliasName=TWO"};
        QTest::newRow("interface and batch together")
            << QStringList{"-AUTOINTERFACE", "-PRINTBATCH", "3"}
            << QStringList{"AutoInterface", "BatchMode", "BatchReportList=3"};
        QTest::newRow("interface file") << QStringList{"-INTERFACEFROMFILE", "/tmp/in.txt"}
                                        << QStringList{"BatchMode", "InterfaceFileName=/tmp/in.txt"};
        // -NOIBEVENTS and -PDFPREVIEW are accepted among the others but add nothing to the
        // expected list.
        QTest::newRow("server, priority, show debug")
            << QStringList{"-APPSERVER", "srv:212", "-DEBUGPRIORITY", "2", "-SHOWDEBUG", "-FORCEUPDATECHECK",
                           "-NOIBEVENTS", "-PDFPREVIEW"}
            << QStringList{"AppServerName=srv:212", "ForceUpdateCheck", "debug", "priority=2", "showdebug"};
        // The missing address does not cancel the batch: the mode and the report list are still
        // set, and the address stays empty.
        QTest::newRow("e-mail batch short of values")
            << QStringList{"-EMAILBATCH", "7"} << QStringList{"BatchMode", "BatchReportList=7"};
    }

    void switches()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        TSessionVariables v;
        // Read empties what an earlier reading left.
        v.LoginName = "OLD";
        // Preset to true so that a Read which only ever turns the flag on would leave an extra
        // "BatchMode" in rows such as "-DEBUG".
        v.BatchMode = true;
        CommandLine::TDebugSwitches d;
        CommandLine::Read(args, v, d);
        QStringList got;
        auto text = [&](const char *name, const QString &value) {
            if (!value.isEmpty())
                got << QString::fromLatin1(name) + "=" + value;
        };
        auto flag = [&](const char *name, bool value) {
            if (value)
                got << QString::fromLatin1(name);
        };
        text("LoginName", v.LoginName);
        text("LoginPassword", v.LoginPassword);
        text("AliasName", v.AliasName);
        text("AppServerName", v.AppServerName);
        flag("AutoInterface", v.AutoInterface);
        flag("BatchMode", v.BatchMode);
        text("InterfaceFileName", v.InterfaceFileName);
        text("BatchReportList", v.BatchReportList);
        text("BatchEmailAddress", v.BatchEmailAddress);
        text("UpdateCheckURL", v.UpdateCheckURL);
        flag("ForceUpdateCheck", v.ForceUpdateCheck);
        flag("SkipUpdateCheck", v.SkipUpdateCheck);
        flag("debug", d.Enable);
        // Tests whether a priority was given, not its value, so a priority of 0 would still be
        // listed.
        if (d.Priority)
            got << QStringLiteral("priority=%1").arg(*d.Priority);
        flag("showdebug", d.ShowDebug);
        // Both lists are sorted, so a row may name its results in any order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        QCOMPARE(CommandLine::IsUnattended(args), v.BatchMode);
    }

    void priorityOutOfRange()
    {
        TSessionVariables v;
        CommandLine::TDebugSwitches d;
        // 99999999999 is above 2147483647, the largest 32-bit int, and has to end in an exception
        // rather than a wrapped number.
        QVERIFY_THROWS_EXCEPTION(std::exception, CommandLine::Read({"-DEBUGPRIORITY", "99999999999"}, v, d));
    }

    void maskedText_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // The password is one argument containing a space, so a single mark must replace both
        // words.
        QTest::newRow("password of two words")
            << QStringList{"-USERNAME", "ADMIN", "-PASSWORD", "two words", "-ALIAS", "VESKO"}
            << "veskowin -USERNAME ADMIN -PASSWORD <XXXX> -ALIAS VESKO";
        QTest::newRow("lower case switch") << QStringList{"-password", "s3cret"} << "veskowin -password <XXXX>";
        QTest::newRow("password twice") << QStringList{"-PASSWORD", "a", "-PASSWORD", "b"}
                                        << "veskowin -PASSWORD <XXXX> -PASSWORD <XXXX>";
        // "-PASSWORD" taken as the e-mail batch's value is no password switch.
        QTest::newRow("switch text as another switch's value")
            << QStringList{"-EMAILBATCH", "1", "-PASSWORD", "x"} << "veskowin -EMAILBATCH 1 -PASSWORD x";
        QTest::newRow("nothing to hide") << QStringList{"-DEBUG"} << "veskowin -DEBUG";
    }

    void maskedText()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(CommandLine::MaskedText("veskowin", args), expected);
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
