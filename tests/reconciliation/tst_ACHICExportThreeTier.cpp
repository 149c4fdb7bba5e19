/*
 * Exports the ACH file and the IC mail merge through report dialogs that talk to an application
 * server hosted by the test, and compares the results with golden files. The setup fills one
 * database per engine, registers an alias for it and then starts the server. A test logs a client
 * in on its engine's alias, makes that client's connection the process-wide one and creates the
 * dialog on it. The dialog has to go before that connection is cleared and the client leaves
 * scope, so new tests must keep this order.
 */
#include "framework/ThreeTierServer.h"
#include "../setup/SetupFixture.h"
#include "ACHICExportData.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "database/ciphers/RijndaelCipher.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "support/GoldenFile.h"
#include "support/TestDatabases.h"

#include "support/NachaFileCheck.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kACHICExportPassword = QStringLiteral("Export#Pass7");
} // namespace

// The ACH file and the IC mail-merge file through the application server on
// loopback: a clerk of agency 721 gets the same bytes as in-process, the
// account numbers deciphered by the server.
class tst_ACHICExportThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both arrays are indexed by int(TSqlEngine), so the engine values must stay within 0 and 1; a
    // third engine needs larger arrays.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Returns an empty pointer when the dialog made for ReportId is not a Dlg, so callers check
    // the result before using it. The process connection is left set afterwards, and the caller
    // has to clear it.
    template <class Dlg> std::unique_ptr<Dlg> Dialog(TThreeTierServer::TClient &C, int ReportId)
    {
        TDMAppServerClient::SetProcessConnection(&C.Connection);
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(ReportId, nullptr, false);
        auto *dlg = dynamic_cast<Dlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership moves only after the cast has succeeded; on the early return above, created
        // still owns the dialog and destroys it.
        created.release();
        return std::unique_ptr<Dlg>(dlg);
    }

private slots:
    void initTestCase()
    {
        // The format settings are shared by the process, so they are copied, changed in one place
        // and set back as a whole.
        TFormatSettings fmt = TFormatSettings::Current();
        fmt.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        TFormatSettings::SetCurrent(fmt);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.AllowedBankList = QStringLiteral("*");
        lists.BankList = ExportBankLines();
        lists.HomeCodeList = ExportHomeCodeLines();
        TReportSessionValues::Current().LoginName = QStringLiteral("EXPCLERK");
        TSessionValues::Current().LoginName = QStringLiteral("EXPCLERK");
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("ACHIC3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            for (int a : {kExportAgency, kExportOtherAgency})
                TThreeTierServer::AddAgency(*f, a);
            // The user number returned here ties both the granted rights and the extra security
            // item below to this clerk.
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("EXPCLERK"), kACHICExportPassword, kExportAgency, 2);
            TThreeTierServer::Grant(*f, user, {{5100, 2}, {5101, 2}}, kExportAgency);
            // The right to see full card and account numbers.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5400, 0, 1, :A)",
                    {{"U", user}, {"A", kExportAgency}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, kExportAgency);
            const auto exec = [&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); };
            // The filler passes plain account numbers to this callback and stores what it returns.
            // They are encrypted with this database's own key, which is what lets the server read
            // them back.
            FillACHData(exec, [&](const QString &Plain) {
                QByteArray cipher;
                RijndaelCipher::EncryptStrToStream(Plain, f->Key(), cipher);
                return QVariant(cipher);
            });
            FillICData(exec);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The process connection is dropped first, then the server, then its pools, and last the
        // fixtures that own the databases the server worked on.
        TDMAppServerClient::SetProcessConnection(nullptr);
        TSessionValues::Current().Clear();
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void achFile_data() { EngineRows(); }
    void achFile()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("EXPCLERK"), kACHICExportPassword);
        auto dlg = Dialog<TfmACHExportDlg>(*client, 172);
        QVERIFY(dlg);
        QVERIFY(!dlg->ACHExportDM().LocalAppServer());
        QString message;
        const QByteArray bytes = WriteACHFileOf(*dlg, message, [&] { dlg->GenerateReport(false); });
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("ACHExport.txt"), bytes);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY2(message.endsWith(QStringLiteral(": 7214")), qPrintable(message));
        // The golden comparison shows that the bytes did not change; this check looks at the
        // structure of the file independently, so a wrongly recorded golden file would still be
        // noticed.
        const TNachaFileCheck check(bytes);
        QVERIFY2(check.Problems.isEmpty(), qPrintable(check.Problems.join(u'\n')));
        // The dialog is destroyed while the client's connection is still alive and set. The client
        // itself was declared earlier and goes last, at the end of the function.
        dlg.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void icMailmerge_data() { EngineRows(); }
    void icMailmerge()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("EXPCLERK"), kACHICExportPassword);
        auto dlg = Dialog<TfmICExportDlg>(*client, 171);
        QVERIFY(dlg);
        // Proves that the data module really works through the server; a local one could produce
        // the same text and hide a fault in the remote path.
        QVERIFY(!dlg->ICExportDM().LocalAppServer());
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("ICExport.mailmerge.txt"),
                                                 WriteICMailmergeOf(*dlg));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        dlg.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_ACHICExportThreeTier)
#include "tst_ACHICExportThreeTier.moc"
