// The build's grouping of library sources: files that would change each
// other's meaning in one unit must not share it.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class tst_UnityGroups : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data();
    void grouping();
};

void tst_UnityGroups::grouping_data()
{
    // Each source's expected group: equal numbers share a unit, -1 compiles alone.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QList<int>>("expected");

    const QString plain = QStringLiteral("void Plain%1() {}\n");
    QTest::newRow("unrelated files share a unit")
        << QStringList{plain.arg(1), plain.arg(2), plain.arg(3)} << QList<int>{0, 0, 0};
    QTest::newRow("the same file-local helper keeps files apart")
        << QStringList{QStringLiteral("namespace {\nint Helper() { return 1; }\n}\n"),
                       QStringLiteral("static int Helper() { return 2; }\n"), plain.arg(1)}
        << QList<int>{0, -1, 0};
    QTest::newRow("a namespace opened after a registration macro stays alone")
        << QStringList{QStringLiteral("REGISTER_MODULE(TFoo)\n\nusing namespace Foo;\n\nvoid A() {}\n"), plain.arg(1),
                       plain.arg(2)}
        << QList<int>{-1, 0, 0};
    QTest::newRow("a name taken from a namespace keeps apart from a local one")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("namespace {\nint Bar() { return 1; }\n}\n"), plain.arg(1)}
        << QList<int>{0, -1, 0};
    QTest::newRow("the same name taken by two files is shared")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("using Foo::Bar;\nvoid B() { Bar(); }\n")}
        << QList<int>{0, 0};
    QTest::newRow("one name taken from two namespaces keeps files apart")
        << QStringList{QStringLiteral("using Foo::Bar;\nvoid A() { Bar(); }\n"),
                       QStringLiteral("using Baz::Bar;\nvoid B() { Bar(); }\n"), plain.arg(1)}
        << QList<int>{0, -1, 0};
}

void tst_UnityGroups::grouping()
{
    QFETCH(QStringList, sources);
    QFETCH(QList<int>, expected);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is part of the set-up");
    const QString script = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/cmake/unity_groups.py");
    QVERIFY2(QFile::exists(script), qPrintable(script));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("Source%1.cpp").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sources[i].toUtf8());
        paths << path;
    }
    const QString list = dir.filePath(QStringLiteral("sources.txt"));
    {
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    QProcess p;
    p.start(python, {script, QStringLiteral("8"), list});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);

    QList<int> actual(paths.size(), -1);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        QCOMPARE(parts.size(), 2);
        const qsizetype at = paths.indexOf(parts[1]);
        QVERIFY2(at >= 0, qPrintable(line));
        actual[at] = parts[0].toInt();
    }
    // Group numbers are the script's own: compare who shares with whom.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QCOMPARE(actual[i] < 0, expected[i] < 0);
        for (qsizetype j = 0; j < i; ++j) {
            if (expected[i] >= 0 && expected[j] >= 0)
                QCOMPARE(actual[i] == actual[j], expected[i] == expected[j]);
        }
    }
}

QTEST_GUILESS_MAIN(tst_UnityGroups)
#include "tst_UnityGroups.moc"
