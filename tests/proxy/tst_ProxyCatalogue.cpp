/*
 * Checks the catalogue of server modules and the proxy source text written from it. RealCatalogue
 * parses the .cat files into one TProxyCatalogue, and the tests compare its families, classes,
 * signatures and command counts with tables kept here. ProxyWriter turns the same catalogue into
 * client and dispatch files, held as maps from file name to text, which are searched but not
 * compiled here. Bad input is tried on small texts instead: ParseText throws on a malformed line,
 * while Check lists the faults of a catalogue that did parse.
 */
#include "ProxyCatalogue.h"
#include "ProxyWriter.h"

#include <QDir>
#include <QtTest>

namespace
{
// Reads every .cat file of the directory set at build time into one catalogue, sorted by name so
// that the files are parsed in the same order on each run. With no files found the result stays
// empty, which the counts in realCatalogueIsSound would show.
TProxyCatalogue RealCatalogue()
{
    TProxyCatalogue cat;
    const QDir dir(QStringLiteral(VESKO_CATALOGUE_DIR));
    for (const auto &f : dir.entryList({QStringLiteral("*.cat")}, QDir::Files, QDir::Name))
        cat.ParseFile(dir.filePath(f));
    return cat;
}

// The small base for faultsAreFound. Child carries its own DeleteRecord plus Root's two methods,
// so it states 3 commands, and a class of family Child with one method of its own carries 4. The
// fault texts in the rows depend on these numbers, so a method added here changes them too.
const char *kFamilies = R"(
objecttype TObject QObject <QObject>
family Root own 2 commands 2
  GetNewRecNo(): int64
  Ping()
end
family Child base Root own 1 commands 3
  DeleteRecord(RecNo: int64): text
end
)";

// Keeps the order of the methods, because the tests compare these lists place by place and the
// order is part of what they fix.
QStringList Names(const QList<TCatalogueMethod> &methods)
{
    QStringList names;
    for (const auto &m : methods)
        names << m.name;
    return names;
}

// A method as the catalogue states it: "Name(var P: type; ...): result".
QString Signature(const TCatalogueMethod &m)
{
    // Each parameter becomes "Name: type", with "var " in front when it is in-out, so a changed
    // direction shows up as a different text just as a changed type does.
    QStringList params;
    for (const auto &p : m.params)
        params << QStringLiteral("%1%2: %3").arg(p.inOut ? QStringLiteral("var ") : QString(), p.name, p.type.Spelling());
    QString s = QStringLiteral("%1(%2)").arg(m.name, params.join(QStringLiteral("; ")));
    // A method without a result ends at the bracket, as in "UpdateCheckNo(PaymentNo: int64;
    // CheckNo: int32)". The prelogin and internal flags are not part of the text, so a comparison
    // of signatures says nothing about them.
    if (m.hasResult)
        s += QStringLiteral(": ") + m.result.Spelling();
    return s;
}

// The signatures, in catalogue order, of the three steps that some provider classes declare for
// themselves. reportClients expects them as own methods that count as commands, and
// internalMethodsAreNotTheRemoteSurface expects the same three names to be marked internal.
const QString kProviderSteps[] = {QStringLiteral("CreateFieldDefs(FieldDefs: object TFieldDefs)"),
                                  QStringLiteral("CreateParams(Params: parameter-list)"),
                                  QStringLiteral("GetData(DataSet: object TCustomClientDataSet; SourceQuery: dataset)")};
} // namespace

// QtTest runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data, so the two names must change together. The tests keep no state
// in the class.
class tst_ProxyCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Check must find no fault, and each family must carry the stated number of methods, inherited
    // ones included. For example TdmBaseDSProvider has 12: five of its own and the seven of
    // TdmBaseDataSnap. A method added to a base family raises the count of every family built on
    // it.
    void realCatalogueIsSound()
    {
        const auto cat = RealCatalogue();
        QCOMPARE(cat.Check(), QStringList());
        const QHash<QString, int> commands{{"TdmBaseDataSnap", 7},          {"TdmServerBaseDataset", 13},
                                           {"TdmServerBaseUpdateDataset", 23}, {"TdmServerBaseQuery", 14},
                                           {"TdmBaseDSProvider", 12},        {"TdmBaseDSUpdateProvider", 15},
                                           {"TdmServerBaseDSEditProvider", 18}, {"TdmServerBasePurge", 9},
                                           {"TdmServerBaseAgentReport", 23}, {"TdmServerBaseActivity", 12}};
        for (auto it = commands.begin(); it != commands.end(); ++it)
            QCOMPARE(cat.FamilyMethods(it.key()).size(), it.value());
    }

    // Fixes the order in which a family lists its methods: its own first, then those of its base,
    // and so on down. Here that is three of the edit provider, three of the update provider, five
    // of the provider and seven of TdmBaseDataSnap, 18 in all.
    void editProviderFamilyOrder()
    {
        const auto cat = RealCatalogue();
        const QStringList expected{
            "StartTransaction", "CommitTransaction", "RollbackTransaction", "MainDataSetProviderAfterApplyUpdates",
            "MainDataSetProviderBeforeApplyUpdates", "DeleteRecord", "MainDataSetProviderGetData",
            "MainQueryAfterOpen", "MainDataSetProviderBeforeGetParams", "MainDataSetProviderBeforeGetRecords",
            "MainDataSetProviderAfterGetRecords", "Initialize", "Finalize", "GrabDatabaseConnection",
            "ReleaseDatabaseConnection", "GetNewRecNo", "GetExceptionMsg", "GetExceptionSQLCode"};
        QCOMPARE(Names(cat.FamilyMethods("TdmServerBaseDSEditProvider")), expected);
    }

    // Compares the methods marked internal with two tables, one for families and one for classes.
    // Only the methods a family or class declares itself are looked at, so an inherited internal
    // method is listed once, at the family that declares it.
    void internalMethodsAreNotTheRemoteSurface()
    {
        const auto cat = RealCatalogue();
        // Life-cycle, transaction and event-handler methods no client calls.
        const QHash<QString, QStringList> internal{
            {"TdmBaseDataSnap", {"Initialize", "Finalize", "GrabDatabaseConnection", "ReleaseDatabaseConnection"}},
            {"TdmServerBaseDataset", {"GenerateParams", "CreateMainDataset"}},
            {"TdmServerBaseUpdateDataset",
             {"OnUpdateData", "DoBeforeApplyUpdates", "DoAfterApplyUpdates", "StartTransaction", "CommitTransaction",
              "RollbackTransaction"}},
            {"TdmServerBaseQuery", {}},
            {"TdmBaseDSProvider",
             {"MainDataSetProviderGetData", "MainQueryAfterOpen", "MainDataSetProviderBeforeGetParams",
              "MainDataSetProviderBeforeGetRecords", "MainDataSetProviderAfterGetRecords"}},
            {"TdmBaseDSUpdateProvider", {"MainDataSetProviderAfterApplyUpdates", "MainDataSetProviderBeforeApplyUpdates"}},
            {"TdmServerBaseDSEditProvider", {"StartTransaction", "CommitTransaction", "RollbackTransaction"}},
            {"TdmServerBasePurge", {}}};
        // A QHash keeps one entry per key, so this holds only while the table names eight
        // different families.
        QCOMPARE(internal.size(), 8);
        for (const auto &f : cat.Families()) {
            // A family stated to be the same as another is passed over; its methods are judged at
            // the family it equals.
            if (!f.sameAs.isEmpty())
                continue;
            QStringList marked;
            for (const auto &m : f.methods)
                if (m.internal)
                    marked << m.name;
            // Needed before the comparison, because value() returns an empty list for an unknown
            // key, and a new family without internal methods would otherwise pass unlisted.
            QVERIFY2(internal.contains(f.name), qPrintable(f.name));
            QCOMPARE(marked, internal.value(f.name));
        }
        // A class's own methods are its remote surface, except the provider
        // steps a module declares for itself.
        const QHash<QString, QStringList> classInternal{
            {"TdmServerSavedDialog", {"CreateFieldDefs", "BeforeApplyUpdates", "AfterApplyUpdates"}},
            {"TdmServerJE", {"CreateFieldDefs", "BeforeApplyUpdates", "AfterApplyUpdates"}},
            {"TdmServerPayment", {"CreateFieldDefs", "BeforeApplyUpdates", "AfterApplyUpdates"}},
            {"TdmServerAttachmentData", {"AddParamDefs", "CreateVeskoFieldDefs", "PrepareQuery"}},
            {"TdmServerNewBankRec", {"AddParamDefs", "CreateVeskoFieldDefs", "PrepareQuery"}},
            {"TdmServerGLList", {"GLCategoryDataSetProviderGetData"}},
            {"TdmServerPegasusNPCRec", {"BookingDataSetProviderGetData"}},
            {"TdmServerProfileQuery", {"MainQueryError"}},
            {"TdmServerACHExport", {"CreateFieldDefs", "CreateParams", "GetData"}},
            {"TdmServerCityPair", {"CreateFieldDefs", "CreateParams", "GetData"}},
            {"TdmServerBalanceSheet", {"CreateFieldDefs", "CreateParams", "GetData"}},
            {"TdmServerGLAccountHistory", {"CreateFieldDefs", "CreateParams", "GetData"}},
            {"TdmServerRecDisb", {"CreateFieldDefs", "CreateParams", "GetData"}},
            {"TdmServerPaymentAnalysis", {"CreateFieldDefs", "CreateParams", "GetData"}}};
        for (const auto &c : cat.Classes()) {
            QStringList marked;
            for (const auto &m : c.methods)
                if (m.internal)
                    marked << m.name;
            // Here the empty default is wanted: a class missing from the table must have no
            // internal method of its own. The lists must also agree in order, so a newly marked
            // method needs its entry at the right place.
            QCOMPARE(marked, classInternal.value(c.name));
        }
    }

    // The activity reports reach their modules through the provider calls
    // alone: twelve commands each, none of their own.
    void activityReportClients_data()
    {
        QTest::addColumn<QString>("server");
        for (const char *name : {"TdmServerSalesActivity", "TdmServerClientActivity", "TdmServerVendorActivity"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Looks the class up by name and checks that it is a plain provider client: the family's 12
    // commands, no own method, and an answer to the provider calls.
    void activityReportClients()
    {
        QFETCH(QString, server);
        const auto cat = RealCatalogue();
        int found = 0;
        for (const auto &c : cat.Classes()) {
            if (c.name != server)
                continue;
            ++found;
            // The family is already the resolved one. The rows of reportClients name
            // TdmServerBaseActivity for the same classes and compare by method names instead.
            QCOMPARE(c.family, QStringLiteral("TdmBaseDSProvider"));
            QCOMPARE(c.ClientName(), server + QStringLiteral("Client"));
            QVERIFY(c.methods.isEmpty());
            QCOMPARE(cat.CommandCount(c), 12);
            QVERIFY(cat.AnswersProviderCalls(c));
        }
        // Without this count the test would pass when the class is absent, since the loop would
        // then check nothing. It also refuses a class listed twice.
        QCOMPARE(found, 1);
    }

    // The reservation-conversion client: two own methods after the seven of
    // its family, each ItinXML and five codes as text, the country as int16
    // at 6 and the card text as the result at 7.
    void reservationConversionClient()
    {
        const auto cat = RealCatalogue();
        const TCatalogueClass *cls = nullptr;
        for (const auto &c : cat.Classes())
            if (c.name == "TdmServerParloPNR")
                cls = &c;
        QVERIFY(cls);
        QCOMPARE(cls->ClientName(), QStringLiteral("TdmServerParloPNRClient"));
        QCOMPARE(cls->family, QStringLiteral("TdmBaseDataSnap"));
        // Two own methods and the seven of TdmBaseDataSnap make 9.
        QCOMPARE(cat.CommandCount(*cls), 9);
        QCOMPARE(Names(cls->methods), (QStringList{"ParseParloWebServicesXmlToOndreviaXml",
                                                   "ParseParloGetReservationXmlToOndreviaXml"}));
        for (const auto &m : cls->methods) {
            QCOMPARE(m.params.size(), 7);
            for (int i = 0; i < 6; ++i)
                QCOMPARE(m.params.at(i).type.word, TCatalogueType::Text);
            QCOMPARE(m.params.at(6).name, QStringLiteral("CountryCode"));
            QCOMPARE(m.params.at(6).type.word, TCatalogueType::Int16);
            QVERIFY(m.hasResult);
            QCOMPARE(m.result.word, TCatalogueType::Text);
            QVERIFY(!m.internal);
            // No parameter is in-out, so the converted text comes back only as the result.
            QVERIFY(m.InOutPositions().isEmpty());
        }
    }

    // Checks the main server class: its size, the order of its commands and the places of the
    // in-out parameters in its two session calls.
    void appServerMethodsClient()
    {
        const auto cat = RealCatalogue();
        const TCatalogueClass *cls = nullptr;
        for (const auto &c : cat.Classes())
            if (c.name == "TVeskoAppServerMethods")
                cls = &c;
        QVERIFY(cls);
        QCOMPARE(cls->ClientName(), QStringLiteral("TVeskoAppServerMethodsClient"));
        QCOMPARE(cls->methods.size(), 43);
        QCOMPARE(cat.CommandCount(*cls), 50);
        // AllMethods lists the class's own methods before the family's. With 43 own methods at
        // places 0 to 42, place 43 is the first family method, Initialize, and the seven family
        // methods bring the total to 50.
        const auto all = cat.AllMethods(*cls);
        QCOMPARE(all.first().name, QStringLiteral("GetStatus"));
        QCOMPARE(all.at(43).name, QStringLiteral("Initialize"));
        // The server opens a resumed session from these places of the call.
        const auto resume =
            *std::find_if(all.begin(), all.end(), [](const auto &m) { return m.name == "ResumeSession"; });
        // Positions count from 0 over the parameters, so 5 and 6 are the sixth and seventh.
        // Inserting a parameter before them moves both numbers.
        QCOMPARE(resume.InOutPositions(), QList<int>({5, 6}));
        QVERIFY(resume.preLogin);
        const auto login = *std::find_if(all.begin(), all.end(), [](const auto &m) { return m.name == "Login"; });
        QCOMPARE(login.params.size(), 18);
        // Place 13 is SessionId and 14 is LoginErrorMsg. writersCoverEveryClass expects the
        // generated stub to read SessionId back from args.at(13), so the two checks must move
        // together.
        QCOMPARE(login.InOutPositions(), QList<int>({13, 14}));
        QCOMPARE(login.result.word, TCatalogueType::Int32);
        // The stub's C++ types follow from the catalogue: int32 becomes qint32, a text passed in
        // becomes const QString &, and an in-out text becomes a plain QString & that the stub can
        // write to.
        const QString sig = ProxyWriter::StubSignature(cat, login);
        QVERIFY2(sig.startsWith("qint32 Login(const QString &AliasName, "), qPrintable(sig));
        QVERIFY2(sig.contains("qint32 AgencyNo, QString &SessionId, QString &LoginErrorMsg, const QString &DomainName"),
                 qPrintable(sig));
        QVERIFY(login.preLogin);
    }

    // Modules with no own method: the client class carries just the family's
    // commands, thirteen for a dataset module and twelve for a provider.
    void datasetClients_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("commands");
        const QString dataset = QStringLiteral("TdmServerBaseDataset"), provider = QStringLiteral("TdmBaseDSProvider");
        QTest::newRow("invoice printing") << QStringLiteral("TdmServerKDVInvoicePrint") << dataset << 13;
        QTest::newRow("hand-off exports") << QStringLiteral("TdmServerPrismExport") << dataset << 13;
        QTest::newRow("invoice analysis") << QStringLiteral("TdmServerInvoiceAnalysis") << provider << 12;
        QTest::newRow("TAFP") << QStringLiteral("TdmServerTAFP") << provider << 12;
        QTest::newRow("group revenue") << QStringLiteral("TdmServerGroupProfit") << provider << 12;
        QTest::newRow("management summary") << QStringLiteral("TdmServerMgmtSummary") << dataset << 13;
    }
    // Each row must be found in the catalogue with exactly the named family, no own methods and
    // the family's command count.
    void datasetClients()
    {
        QFETCH(QString, server);
        QFETCH(QString, family);
        QFETCH(int, commands);
        const auto cat = RealCatalogue();
        const auto classes = cat.Classes();
        const auto it =
            std::find_if(classes.begin(), classes.end(), [&](const auto &c) { return c.name == server; });
        // A failed QVERIFY2 leaves the test at once, so the iterator is not dereferenced when the
        // class is missing.
        QVERIFY2(it != classes.end(), qPrintable(server));
        QCOMPARE(it->family, family);
        QCOMPARE(it->ClientName(), server + QStringLiteral("Client"));
        QVERIFY(it->methods.isEmpty());
        QCOMPARE(cat.CommandCount(*it), commands);
    }

    // The report, export and reconciliation-report clients: each one's family
    // (a base without methods of its own resolves to the family it equals),
    // its own methods with positions and types, and its command count.
    void reportClients_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<int>("commands");
        const QString dataset = QStringLiteral("TdmServerBaseDataset"), provider = QStringLiteral("TdmBaseDSProvider");
        const QString query = QStringLiteral("TdmServerBaseQuery"), agentReport = QStringLiteral("TdmServerBaseAgentReport");
        const QStringList steps(std::begin(kProviderSteps), std::end(kProviderSteps));
        // Names each row after its server class. The command count is written out rather than
        // computed, so it checks the catalogue independently: TdmServerARCBSPBalances has the 13
        // of the dataset family and one own method, hence 14.
        const auto row = [](const QString &server, const QString &family, const QStringList &own, int commands) {
            QTest::newRow(qPrintable(server)) << server << family << own << commands;
        };
        // Receivable, payable and settlement reports.
        row("TdmServerARCBSPBalances", dataset,
            {"GetARCBSPBalanceTotalsByBranch(AsOfDate: date-time; ARCBalCDS: object TClientDataSet)"}, 14);
        row("TdmServerARCBSPReport", provider,
            {"GetAuthorizedAmount(ARCNo: int32; FromDate: date-time; ToDate: date-time): int64"}, 13);
        row("TdmServerARCBSPReconciliation", provider, {}, 12);
        row("TdmServerCCFileReconciliation", provider, {}, 12);
        row("TdmServerClientBalances", dataset,
            {"GetClientBalanceTotals(AsOfDate: date-time; var TotalOpen: int64; var TotalUnapplied: int64)"}, 14);
        row("TdmServerVendorBalances", dataset,
            {"GetVendorBalanceTotals(AsOfDate: date-time; var TotalOpen: int64; var TotalUnapplied: int64)"}, 14);
        // The statements are dataset modules here, fetched as dataset JSON.
        row("TdmServerClientStatement", dataset, {}, 13);
        row("TdmServerVendorStatement", dataset, {}, 13);
        row("TdmServerDepartArriveManifest", provider, {}, 12);
        // Three own steps on top of the provider's 12 commands give 15; being internal does not
        // take them out of the count.
        row("TdmServerCityPair", provider, steps, 15);
        row("TdmServerAgentStatement", agentReport, {}, 23);
        // General-ledger, payment and check reports.
        row("TdmServerBalanceSheet", provider, steps, 15);
        row("TdmServerIncomeStmt", provider, {}, 12);
        row("TdmServerTrialBalance", provider, {}, 12);
        row("TdmServerGLAccountHistory", provider, steps, 15);
        row("TdmServerGLReconciliation", provider, {}, 12);
        row("TdmServerCheckReg", provider, {}, 12);
        row("TdmServerRecDisb", provider, steps, 15);
        row("TdmServerFinMod", provider, {}, 12);
        row("TdmServerJournalEntryAnalysis", provider, {}, 12);
        row("TdmServerPaymentAnalysis", provider, steps, 15);
        row("TdmServerOperPayable", provider, {}, 12);
        row("TdmServerCheckWriterChecks", provider, {"UpdateCheckNo(PaymentNo: int64; CheckNo: int32)"}, 13);
        row("TdmServerChartOfAccounts", provider, {}, 12);
        row("TdmServerGLQuery", query, {}, 14);
        // Sales reports, exports, reconciliation reports and searches.
        row("TdmServerAgentActivity", agentReport, {}, 23);
        row("TdmServerListsLabels", provider, {}, 12);
        // The activity reports' server base adds no methods to the provider family.
        row("TdmServerSalesActivity", QStringLiteral("TdmServerBaseActivity"), {}, 12);
        row("TdmServerClientActivity", QStringLiteral("TdmServerBaseActivity"), {}, 12);
        row("TdmServerVendorActivity", QStringLiteral("TdmServerBaseActivity"), {}, 12);
        row("TdmServerGroupProfit", provider, {}, 12);
        row("TdmServerInvoiceAnalysis", provider, {}, 12);
        row("TdmServerMgmtSummary", dataset, {}, 13);
        row("TdmServerTAFP", provider, {}, 12);
        row("TdmServerReportGenerator", dataset,
            {"DirectExportReport(Params: parameter-list; var ReportOutput: text; MMDelimiter: text)"}, 14);
        row("TdmServerPrismExport", dataset, {}, 13);
        // The ACH export also gives out the day's File ID modifiers.
        row("TdmServerACHExport", provider,
            steps + QStringList{"NextFileIDModifier(FileKey: text; FileDate: date-time): text"}, 16);
        row("TdmServerICExport", provider, {}, 12);
        row("TdmServerCCAudit", provider, {}, 12);
        row("TdmServerCCMerchantRep", QStringLiteral("TdmBaseDSUpdateProvider"), {}, 15);
        row("TdmServerHOTReconciliation", provider, {}, 12);
        row("TdmServerIARReconciliation", provider, {}, 12);
        row("TdmServerInterfaceDownloadProcessLog", provider, {}, 12);
        row("TdmServerAirlineProfile", dataset, {}, 13);
        row("TdmServerResCardQuery", query, {}, 14);
    }
    // Follows one class from its catalogue entry to the generated text: family, own signatures and
    // counts first, then a client stub and a dispatch entry for each of its commands.
    void reportClients()
    {
        QFETCH(QString, server);
        QFETCH(QString, family);
        QFETCH(QStringList, own);
        QFETCH(int, commands);
        // These three are static so that the catalogue is parsed and the files are written once
        // for all rows. The two maps are built from cat and must stay below it. Rows share the
        // objects, which is why they are const.
        static const TProxyCatalogue cat = RealCatalogue();
        static const QMap<QString, QString> client = ProxyWriter::ClientFiles(cat);
        static const QMap<QString, QString> dispatch = ProxyWriter::DispatchFiles(cat);
        const auto classes = cat.Classes();
        // Exactly one match is required. A failed comparison returns from the test, so the find_if
        // below has a class to point at.
        QCOMPARE(std::count_if(classes.begin(), classes.end(), [&](const auto &c) { return c.name == server; }), 1);
        const auto &cls = *std::find_if(classes.begin(), classes.end(), [&](const auto &c) { return c.name == server; });
        // Compares the method names of the two families rather than the family names, because a
        // row may name a family that only equals another. TdmServerSalesActivity is listed under
        // TdmServerBaseActivity here while its class resolves to TdmBaseDSProvider; both give the
        // same 12 names.
        QCOMPARE(Names(cat.FamilyMethods(cls.family)), Names(cat.FamilyMethods(family)));
        QCOMPARE(cls.ClientName(), server + QStringLiteral("Client"));
        QStringList stated;
        for (const auto &m : cls.methods)
            stated << Signature(m);
        QCOMPARE(stated, own);
        QCOMPARE(cat.CommandCount(cls), commands);
        // CommandCount is worked out from the methods, statedCommands is the number written on the
        // class line; both must agree with the row.
        QCOMPARE(cls.statedCommands, commands);
        QVERIFY2(cls.serverHeader.endsWith(QStringLiteral("/server/%1.h").arg(server)), qPrintable(cls.serverHeader));
        // Every stub calls "<ServerClass>.<Method>", and the dispatch answers
        // the same names.
        const QString source = client.value(cls.ClientName() + QStringLiteral(".cpp"));
        // A file the writer did not produce reads as an empty text, so the first method searched
        // for in it fails the test.
        const QString handlers = dispatch.value(server + QStringLiteral("Dispatch.cpp"));
        for (const auto &m : cat.AllMethods(cls)) {
            // The quoted command name as it stands in the generated source, for example
            // QStringLiteral("TdmServerTAFP.Initialize"). Internal methods are searched for as
            // well, since they also get a stub and a registration.
            const QString text = QStringLiteral("QStringLiteral(\"%1.%2\")").arg(server, m.name);
            QVERIFY2(source.contains(QStringLiteral("Execute(") + text), qPrintable(text));
            QVERIFY2(handlers.contains(QStringLiteral("dispatcher.Register(") + text), qPrintable(text));
        }
    }

    // Each text is well formed line by line but breaks one rule of the catalogue. The second
    // column is a piece of the expected fault, numbers included where a count is wrong: in the
    // second row one own method and Child's 3 make 4, against the 5 stated.
    void faultsAreFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("own count of a class")
            << "class A family Child own 2 commands 5 server \"a.h\"\n  M(): int32\nend\n" << "states 2 own methods but lists 1";
        QTest::newRow("command count of a class")
            << "class A family Child own 1 commands 5 server \"a.h\"\n  M(): int32\nend\n" << "states 5 commands but carries 4";
        QTest::newRow("command count of a family")
            << "family G base Child own 1 commands 9\n  X()\nend\n" << "states 9 commands but carries 4";
        // Method names are compared without regard to case, so deleterecord clashes with the
        // DeleteRecord that class A takes over from Child.
        QTest::newRow("own method named like a family method, case aside")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  deleterecord(): text\nend\n" << "carries deleterecord and DeleteRecord";
        QTest::newRow("unknown family")
            << "class A family Nope own 0 commands 0 server \"a.h\"\nend\n" << "unknown family Nope";
        QTest::newRow("variant result")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M(): variant\nend\n" << "a result is never variant";
        QTest::newRow("double parameter")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M(D: double)\nend\n" << "double travels only as a result";
        QTest::newRow("in-out int16")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M(var S: int16)\nend\n" << "int16 cannot be in-out";
        QTest::newRow("object of no declared type")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M(O: object TNope)\nend\n" << "no objecttype for TNope";
        // Parameter names clash without regard to case too: A and a count as one name.
        QTest::newRow("two parameters of one name")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M(A: text; a: int32)\nend\n" << "two parameters named a";
        QTest::newRow("internal method callable before login")
            << "class A family Child own 1 commands 4 server \"a.h\"\n  M() prelogin internal\nend\n"
            << "M is internal and cannot be called before login";
        // L1 names L2 before L2 is declared, so parsing must accept a base it has not met yet. The
        // loop is then reported by Check, which must not follow the bases forever.
        QTest::newRow("base family loop")
            << "family L1 base L2 own 0 commands 0\nend\nfamily L2 base L1 own 0 commands 0\nend\n" << "is its own base";
    }
    void faultsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        TProxyCatalogue cat;
        // The base families go in first and the row's text is added to the same catalogue, so the
        // classes can refer to Child and Root.
        cat.ParseText(QString::fromLatin1(kFamilies), "families");
        cat.ParseText(text, "test");
        const QStringList faults = cat.Check();
        // Looks for the expected fault anywhere among those reported, because one mistake may
        // break more than one rule. The whole list is printed when the fault is missing.
        QVERIFY2(faults.join('\n').contains(fault), qPrintable(faults.join('\n')));
    }

    // Texts that ParseText itself must refuse, unlike those of faultsAreFound: a block without
    // "end", a type word or flag outside the known ones, a parameter without a type, a class line
    // without its server header, and an entry of an unknown kind.
    void malformedLinesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed block") << "family F own 0 commands 0\n";
        QTest::newRow("unknown type word") << "family F own 1 commands 1\n  M(A: currency)\nend\n";
        QTest::newRow("parameter without type") << "family F own 1 commands 1\n  M(A)\nend\n";
        QTest::newRow("unknown flag") << "family F own 1 commands 1\n  M() sometimes\nend\n";
        QTest::newRow("class without header") << "class A family F own 0 commands 0\nend\n";
        QTest::newRow("unknown entry") << "module A\n";
    }
    void malformedLinesAreRefused()
    {
        QFETCH(QString, text);
        TProxyCatalogue cat;
        // The exception must come from parsing alone; Check is not called.
        QVERIFY_THROWS_EXCEPTION(ECatalogueError, cat.ParseText(text, "bad"));
    }

    // Samples the files written for TVeskoAppServerMethods: stubs and their header on the client
    // side, registrations on the server side, and the joint file of each side.
    void writersCoverEveryClass()
    {
        const auto cat = RealCatalogue();
        const auto client = ProxyWriter::ClientFiles(cat);
        QVERIFY(client.contains("TVeskoAppServerMethodsClient.h"));
        // The joint client header includes the class's header, so code that includes the joint one
        // gets this class as well.
        QVERIFY(client.value("VeskoAppServerProxy.h").contains("#include \"TVeskoAppServerMethodsClient.h\""));
        const QString source = client.value("TVeskoAppServerMethodsClient.cpp");
        QVERIFY(source.contains("\"TVeskoAppServerMethods.Login\""));
        // The in-out SessionId is written back from the argument at place 13, the position that
        // appServerMethodsClient checks.
        QVERIFY(source.contains("SessionId = TransportValues::ToText(args.at(13));"));
        const auto dispatch = ProxyWriter::DispatchFiles(cat);
        QVERIFY(dispatch.value("TVeskoAppServerMethodsDispatch.cpp").contains("\"TVeskoAppServerMethods.Login\""));
        QVERIFY(dispatch.value("VeskoAppServerDispatch.cpp").contains("\"TVeskoAppServerMethods.GetVersionStr\""));
        // The joint dispatch file names some of the module's methods itself, GetVersionStr among
        // them, and GetStatus must not be one of them.
        QVERIFY(!dispatch.value("VeskoAppServerDispatch.cpp").contains("\"TVeskoAppServerMethods.GetStatus\""));
        // An internal method is registered only to be refused.
        const QString methods = dispatch.value("TVeskoAppServerMethodsDispatch.cpp");
        QVERIFY(methods.contains("RefuseInternal(QStringLiteral(\"TVeskoAppServerMethods.GrabDatabaseConnection\"))"));
        // The module's own method must not be called for an internal command, whereas GetNewRecNo,
        // which is not internal, does reach the module.
        QVERIFY(!methods.contains("module.GrabDatabaseConnection("));
        QVERIFY(methods.contains("module.GetNewRecNo("));
        // The client keeps a stub even for an internal method; the refusal happens on the server
        // side.
        QVERIFY(client.value("TVeskoAppServerMethodsClient.h").contains("void GrabDatabaseConnection(const QString &Action);"));
        // A server module not in the build yet: its client side only.
        const auto ahead = ProxyWriter::DispatchFiles(cat, "VeskoAppServerDispatch", QStringList());
        QVERIFY(!ahead.value("TVeskoAppServerMethodsDispatch.cpp").contains("Register"));
        QVERIFY(!ahead.value("VeskoAppServerDispatch.cpp").contains("RegisterTVeskoAppServerMethodsDispatch"));
    }
};

// These tests only handle text and files, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ProxyCatalogue)
#include "tst_ProxyCatalogue.moc"
