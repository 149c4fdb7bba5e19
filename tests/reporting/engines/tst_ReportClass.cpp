/*
 * Checks that a report class can be found by name, held as a value and used to create reports. The
 * registration macro at file scope makes TrmClientList known, and the tests then go from name to
 * TReportClass to a new report. The registry is shared by all tests, so the one that replaces an
 * entry does so under a name of its own.
 */
#include "MasterDetailReport.h"

#include "platform/Exception.h"
#include "reporting/engines/TDocumentRenderEngine.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/reports/TReportClass.h"

#include <QTest>

namespace
{
// Adds nothing but a type of its own, so that a dynamic_cast can tell it from a plain
// MasterDetailReport.
class TrmClientList : public MasterDetailReport
{
public:
    using MasterDetailReport::MasterDetailReport;
};

// Not related to TrmClientList by inheritance, so a cast to it succeeds only if the second
// registration won.
class TrmOtherList : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;
};
} // namespace

VESKO_REGISTER_REPORT_CLASS(TrmClientList)

class tst_ReportClass : public QObject
{
    Q_OBJECT

private slots:
    void createdByName_data();
    void createdByName();
    void failures_data();
    void failures();
    void laterRegistrationReplaces();
    void heldReferenceGeneratesReport();
};

void tst_ReportClass::createdByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("forPrinting");
    QTest::newRow("document") << "TrmClientList" << false;
    QTest::newRow("printing") << "TrmClientList" << true;
    QTest::newRow("other letter case") << "TRMCLIENTLIST" << false;
}

// The class comes back from its name and makes its own kind of report, with
// the printer engine only when made for printing.
void tst_ReportClass::createdByName()
{
    QFETCH(QString, name);
    QFETCH(bool, forPrinting);
    QVERIFY(TReportClass::IsRegistered(name));
    QVERIFY(TReportClass::RegisteredNames().contains(QStringLiteral("TrmClientList")));
    const TReportClass rc = TReportClass::Find(name);
    // The reference reports the name as it was registered, not as it was asked for:
    // "TRMCLIENTLIST" still gives "TrmClientList".
    QCOMPARE(rc.ClassName(), QStringLiteral("TrmClientList"));
    std::unique_ptr<TrmBaseReport> report = rc.Create(forPrinting);
    QVERIFY(dynamic_cast<TrmClientList *>(report.get()));
    // Both casts are checked, so each report must have the one engine and not the other.
    QCOMPARE(dynamic_cast<TPrintRenderEngine *>(&report->RenderEngine()) != nullptr, forPrinting);
    QCOMPARE(dynamic_cast<TDocumentRenderEngine *>(&report->RenderEngine()) != nullptr, !forPrinting);
}

void tst_ReportClass::failures_data()
{
    QTest::addColumn<QString>("name"); // empty: an unassigned reference
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "TrmNothing" << "Report Class Not Registered: TrmNothing";
    QTest::newRow("unassigned") << QString() << "Report Class Not Assigned";
}

void tst_ReportClass::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    try {
        // Lookup and creation share the try block, because an unknown name and an unassigned
        // reference may fail at different steps.
        const TReportClass rc = name.isEmpty() ? TReportClass() : TReportClass::Find(name);
        rc.Create(false);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

void tst_ReportClass::laterRegistrationReplaces()
{
    TReportClass::Register<TrmClientList>(QStringLiteral("TrmSwapped"));
    // Differs from the first name only in letter case, so it has to overwrite that entry and not
    // add a second.
    TReportClass::Register<TrmOtherList>(QStringLiteral("trmswapped"));
    std::unique_ptr<TrmBaseReport> report = TReportClass::Find(QStringLiteral("TrmSwapped")).Create(false);
    QVERIFY(dynamic_cast<TrmOtherList *>(report.get()));
}

// What a report dialog does with the reference it holds: one report per output.
void tst_ReportClass::heldReferenceGeneratesReport()
{
    const TReportClass rc = TReportClass::Of<TrmClientList>(QStringLiteral("TrmClientList"));
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        // The report is destroyed at the end of each pass, which is why its file name is copied
        // into the list.
        std::unique_ptr<TrmBaseReport> report = rc.Create(false);
        report->GenerateReport();
        files << report->ReportFileName();
        QVERIFY(QFile::exists(files.last()));
    }
    // Two reports from one reference need different files, or the second would overwrite the
    // first.
    QVERIFY(files[0] != files[1]);
    for (const QString &f : files)
        QFile::remove(f);
}

QTEST_MAIN(tst_ReportClass)
#include "tst_ReportClass.moc"
