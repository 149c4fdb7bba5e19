// The build's grouping of library sources: files that would change each
// other's meaning in one unit must not share it.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Checks cmake/unity_groups.py from outside: each case writes small sources to a temporary folder,
// runs the script on them and compares which sources it put together. The sources are only read by
// the script, not compiled, so they may name things that do not exist. One further test covers the
// executable that holds several test programs.
class tst_UnityGroups : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data();
    void grouping();
    void testFilesOpeningNoNamespaceComeFirst();
    void testHeadersNames_data();
    void testHeadersNames();
    void executableRunsTheProgramItIsStartedAs();

private:
    // Runs the script on the sources, written to a tests folder with the
    // headers (name, then text); the group of each source, -1 when it
    // compiles alone, in printed order.
    static QList<std::pair<int, qsizetype>> Groups(const QStringList &Sources, bool Tests,
                                                   const QStringList &Headers = {});
    // Takes (group, index of source) pairs as Groups returns them; Count is the number of sources,
    // including those the script did not print.
    static void CompareGroups(const QList<std::pair<int, qsizetype>> &Printed, qsizetype Count,
                              const QList<int> &Expected);
};

void tst_UnityGroups::grouping_data()
{
    // Each source's expected group: equal numbers share a unit, -1 compiles alone.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QList<int>>("expected");
    // Whether the script is run with --tests, which changes what may share a unit.
    QTest::addColumn<bool>("tests");

    const QString plain = QStringLiteral("void Plain%1() {}\n");
    QTest::newRow("unrelated files share a unit")
        << QStringList{plain.arg(1), plain.arg(2), plain.arg(3)} << QList<int>{0, 0, 0} << false;
    // An unnamed namespace and static both hide a name from other units but not within one, where
    // Helper would be defined twice. Only the second file is set apart; the third still joins the
    // first.
    QTest::newRow("the same file-local helper keeps files apart")
        << QStringList{QStringLiteral("namespace {\nint Helper() { return 1; }\n}\n"),
                       QStringLiteral("static int Helper() { return 2; }\n"), plain.arg(1)}
        << QList<int>{0, -1, 0} << false;
    // The macro line has no semicolon, so the directive after it is easily missed by a reader of
    // statements. The two plain files show that the rest still groups.
    QTest::newRow("a namespace opened after a registration macro stays alone")
        << QStringList{QStringLiteral("REGISTER_MODULE(TFoo)\n\nusing namespace Foo;\n\nvoid A() {}\n"), plain.arg(1),
                       plain.arg(2)}
        << QList<int>{-1, 0, 0} << false;
    // The using declaration makes Bar visible at file scope, where a local Bar in the same unit
    // would collide with it.
    QTest::newRow("a name taken from a namespace keeps apart from a local one")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("namespace {\nint Bar() { return 1; }\n}\n"), plain.arg(1)}
        << QList<int>{0, -1, 0} << false;
    // Repeating the same using declaration at file scope is legal C++, so this is no reason to
    // separate the files.
    QTest::newRow("the same name taken by two files is shared")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("using Foo::Bar;\nvoid B() { Bar(); }\n")}
        << QList<int>{0, 0} << false;
    // Bar would mean Foo::Bar and Baz::Bar at once, and a call to it could not be resolved.
    QTest::newRow("one name taken from two namespaces keeps files apart")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("using Baz::Bar;\nvoid B() { Bar(); }\n"), plain.arg(1)}
        << QList<int>{0, -1, 0} << false;
    // Test programs linked into one executable: their own meta-object code
    // comes along, and any name defined twice would clash.
    const QString program = QStringLiteral("class tst_P%1 : public QObject\n{\n    Q_OBJECT\n};\n"
                                           "QTEST_MAIN(tst_P%1)\n#include \"tst_P%1.moc\"\n");
    // The same two sources as in the next row; only the --tests option differs, and with it the
    // result.
    QTest::newRow("test programs with meta-object code share a unit")
        << QStringList{program.arg(1), program.arg(2)} << QList<int>{0, 0} << true;
    QTest::newRow("library sources with meta-object code stay alone")
        << QStringList{program.arg(1), program.arg(2)} << QList<int>{-1, -1} << false;
    QTest::newRow("a function two test programs define keeps them apart")
        << QStringList{program.arg(1) + QStringLiteral("int Count() { return 1; }\n"),
                       program.arg(2) + QStringLiteral("int Count() { return 2; }\n"), program.arg(3)}
        << QList<int>{0, -1, 0} << true;
    // The macro specialises a template for its type, and a second specialisation for TRow in one
    // unit is an error. TOther is another type, so the third program joins the first.
    QTest::newRow("a meta-type two test programs declare keeps them apart")
        << QStringList{QStringLiteral("Q_DECLARE_METATYPE(TRow)\n") + program.arg(1),
                       QStringLiteral("Q_DECLARE_METATYPE(TRow)\n") + program.arg(2),
                       QStringLiteral("Q_DECLARE_METATYPE(TOther)\n") + program.arg(3)}
        << QList<int>{0, -1, 0} << true;
    // Programs 1 and 3 open the same namespace and may share; program 4 opens none and joins them.
    // The order inside the unit is checked by testFilesOpeningNoNamespaceComeFirst.
    QTest::newRow("test programs opening different namespaces keep apart")
        << QStringList{QStringLiteral("using namespace FixtureA;\n") + program.arg(1),
                       QStringLiteral("using namespace FixtureB;\n") + program.arg(2),
                       QStringLiteral("using namespace FixtureA;\n") + program.arg(3), program.arg(4)}
        << QList<int>{0, -1, 0, 0} << true;
}

void tst_UnityGroups::grouping()
{
    QFETCH(QStringList, sources);
    QFETCH(QList<int>, expected);
    QFETCH(bool, tests);

    CompareGroups(Groups(sources, tests), sources.size(), expected);
}

void tst_UnityGroups::CompareGroups(const QList<std::pair<int, qsizetype>> &Printed, qsizetype Count,
                                    const QList<int> &Expected)
{
    // Sources the script did not print keep -1. Printed pairs (3, 0) and (3, 2) of three sources
    // give 3, -1, 3, which matches an expected 0, -1, 0.
    QList<int> actual(Count, -1);
    for (const auto &[group, at] : Printed)
        actual[at] = group;
    // Group numbers are the script's own: compare who shares with whom.
    for (qsizetype i = 0; i < Count; ++i) {
        // A failing QCOMPARE returns from this function only, so callers make the comparison their
        // last step.
        QCOMPARE(actual[i] < 0, Expected[i] < 0);
        for (qsizetype j = 0; j < i; ++j) {
            // Two sources that both compile alone have equal numbers but share nothing, so such
            // pairs are left to the check above.
            if (Expected[i] >= 0 && Expected[j] >= 0)
                QCOMPARE(actual[i] == actual[j], Expected[i] == Expected[j]);
        }
    }
}

void tst_UnityGroups::testHeadersNames_data()
{
    // Test programs of different folders meet in one executable: what the
    // tests' own headers declare in the global namespace counts as well.
    QTest::addColumn<QStringList>("headers");
    // No column for --tests here: testHeadersNames runs each row with it.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QList<int>>("expected");

    const QString program = QStringLiteral("class tst_P%1 : public QObject\n{\n    Q_OBJECT\n};\n");
    // Headers come as a flat list, each name followed by its text.
    const QStringList fixture{QStringLiteral("Fixture.h"), QStringLiteral("#pragma once\nvoid EngineRows();\n")};
    // With the header's global EngineRows in the same unit, the call in the second program could
    // mean that one or a member of Rows.
    QTest::newRow("a header's name used after an opened namespace keeps apart")
        << fixture
        << QStringList{QStringLiteral("#include \"Fixture.h\"\n") + program.arg(1),
                       QStringLiteral("using namespace Rows;\nvoid A() { EngineRows(); }\n") + program.arg(2),
                       program.arg(3)}
        << QList<int>{0, -1, 0};
    // The counterpart of the row above: OtherRows is not declared by the header, so opening Rows
    // does no harm.
    QTest::newRow("an opened namespace that uses no such name shares")
        << fixture
        << QStringList{QStringLiteral("#include \"Fixture.h\"\n") + program.arg(1),
                       QStringLiteral("using namespace Rows;\nvoid A() { OtherRows(); }\n") + program.arg(2)}
        << QList<int>{0, 0};
    // The same clash without a header: the first program defines Text globally and the second
    // calls a Text that may come from Booking.
    QTest::newRow("a program's own name used after an opened namespace keeps apart")
        << QStringList{}
        << QStringList{QStringLiteral("QString Text(int) { return {}; }\n") + program.arg(1),
                       QStringLiteral("using namespace Booking;\nvoid A() { Text(1); }\n") + program.arg(2),
                       program.arg(3)}
        << QList<int>{0, -1, 0};
    QTest::newRow("programs including the same header share")
        << QStringList{QStringLiteral("Support.h"), QStringLiteral("#pragma once\nclass TRecordingEmail {};\n")}
        << QStringList{QStringLiteral("#include \"Support.h\"\n") + program.arg(1),
                       QStringLiteral("#include \"Support.h\"\n") + program.arg(2)}
        << QList<int>{0, 0};
    // Here the second definition is in the program's own text, where no include guard helps.
    QTest::newRow("a class a header declares and a program defines keeps apart")
        << QStringList{QStringLiteral("Support.h"), QStringLiteral("#pragma once\nclass TRecordingEmail {};\n")}
        << QStringList{QStringLiteral("#include \"Support.h\"\n") + program.arg(1),
                       QStringLiteral("class TRecordingEmail\n{\n};\n") + program.arg(2), program.arg(3)}
        << QList<int>{0, -1, 0};
}

void tst_UnityGroups::testHeadersNames()
{
    QFETCH(QStringList, headers);
    QFETCH(QStringList, sources);
    QFETCH(QList<int>, expected);
    CompareGroups(Groups(sources, true, headers), sources.size(), expected);
}

void tst_UnityGroups::testFilesOpeningNoNamespaceComeFirst()
{
    // A namespace opened at file scope stays open for the rest of the unit:
    // a program that did not open it must not come after it.
    const QString program = QStringLiteral("class tst_P%1 : public QObject\n{\n    Q_OBJECT\n};\n");
    // Sources 0 and 2 open the namespace, 1 and 3 do not.
    const auto printed = Groups({QStringLiteral("using namespace Fixture;\n") + program.arg(1), program.arg(2),
                                 QStringLiteral("using namespace Fixture;\n") + program.arg(3), program.arg(4)},
                                true);
    QList<qsizetype> order;
    for (const auto &[group, at] : printed) {
        // All four have to be in one group; otherwise their order would prove nothing.
        QCOMPARE(group, printed.first().first);
        order << at;
    }
    // Must come before the next line, which steps two elements into the list.
    QCOMPARE(order.size(), 4);
    // Compared as a set, because the order of 1 and 3 between themselves does not matter.
    QCOMPARE(QSet<qsizetype>(order.begin(), order.begin() + 2), (QSet<qsizetype>{1, 3}));
}

void tst_UnityGroups::executableRunsTheProgramItIsStartedAs()
{
    // On Linux this is the real file even when the program was started through a link, so it
    // carries the name of the shared executable.
    const QString exe = QCoreApplication::applicationFilePath();
    if (QFileInfo(exe).fileName() == QStringLiteral("tst_UnityGroups"))
        QSKIP("built as an executable of its own");
    // TestGroupRegistry::Main sets this name before it runs the program.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tst_UnityGroups"));

    // Started by the executable's own name: the program comes first, its
    // arguments after it.
    QProcess p;
    // The registry finds no program by the executable's own name, takes the first argument and
    // passes on the rest, so the test program sees only -functions. That option lists the test
    // functions instead of running them, which keeps this test from starting itself again.
    p.start(exe, {QStringLiteral("tst_UnityGroups"), QStringLiteral("-functions")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString functions = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(functions.contains(QStringLiteral("executableRunsTheProgramItIsStartedAs()")), qPrintable(functions));

    // No program named: nothing runs, and the programs it holds are listed.
    p.start(exe, {QStringLiteral("-functions")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY(p.readAllStandardError().contains("  tst_UnityGroups\n"));
}

QList<std::pair<int, qsizetype>> tst_UnityGroups::Groups(const QStringList &Sources, bool Tests,
                                                         const QStringList &Headers)
{
    QList<std::pair<int, qsizetype>> printed;
    QString python = qEnvironmentVariable("VESKO_PYTHON");
    // VESKO_PYTHON goes first; the search path is only asked when it is unset or empty.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        // qFail records the failure but does not leave the function, so a return follows it here
        // and below.
        QTest::qFail("python3 is part of the set-up", __FILE__, __LINE__);
        return printed;
    }
    const QString script = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/cmake/unity_groups.py");
    if (!QFile::exists(script)) {
        QTest::qFail(qPrintable(script), __FILE__, __LINE__);
        return printed;
    }
    // Deleted with all its files on every way out of this function.
    QTemporaryDir top;
    // The script finds the tests' own headers under the folder named tests.
    QDir(top.path()).mkdir(QStringLiteral("tests"));
    QDir dir(top.filePath(QStringLiteral("tests")));
    // Steps from pair to pair; the bound i + 1 keeps a name without a text from reading past the
    // end.
    for (qsizetype i = 0; i + 1 < Headers.size(); i += 2) {
        QFile f(dir.filePath(Headers[i]));
        if (!f.open(QIODevice::WriteOnly))
            return printed;
        f.write(Headers[i + 1].toUtf8());
    }
    QStringList paths;
    for (qsizetype i = 0; i < Sources.size(); ++i) {
        // The number in the name is the source's index, and the path's place in the list is the
        // same.
        const QString path = dir.filePath(QStringLiteral("Source%1.cpp").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return printed;
        f.write(Sources[i].toUtf8());
        paths << path;
    }
    const QString list = dir.filePath(QStringLiteral("sources.txt"));
    {
        // The inner block closes the file, so its text is on disk before the script opens it.
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return printed;
        f.write((paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    QStringList args{script};
    if (Tests)
        args << QStringLiteral("--tests");
    args << QStringLiteral("8") << list;
    QProcess p;
    p.start(python, args);
    p.waitForFinished(60000);
    if (p.exitCode() != 0) {
        QTest::qFail(p.readAllStandardError().constData(), __FILE__, __LINE__);
        return printed;
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // The script must print a path exactly as it was given. Group 2, a tab and the path of
        // Source1.cpp become the pair (2, 1); a line of another shape, or an unknown path, gives
        // -1.
        const qsizetype at = parts.size() == 2 ? paths.indexOf(parts[1]) : -1;
        if (at < 0) {
            QTest::qFail(qPrintable(line), __FILE__, __LINE__);
            // An empty list rather than the pairs read so far, so no caller compares half a
            // result.
            return {};
        }
        printed.append({parts[0].toInt(), at});
    }
    return printed;
}

// A core application is enough: the tests need its file path and child processes, but no window.
QTEST_GUILESS_MAIN(tst_UnityGroups)
#include "tst_UnityGroups.moc"
