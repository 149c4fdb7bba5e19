/*
 * Starts one application server with filled books for the whole run, then drives the export data
 * modules over a logged-in connection, once per database engine row. Each test follows the same
 * order: log in, create the module on that connection, set FilePath, PrepareQuery, set parameters,
 * RunQuery. The outcome is judged by the files left in a temporary directory.
 */
#include "HandOffBooks.h"
#include "framework/ThreeTierBooks.h"

#include "salesreports/client/TDMLocalCWTExport.h"
#include "salesreports/client/TDMLocalMaritzExport.h"
#include "salesreports/client/TMaritzLines.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace
{
// Start and every LogIn use this same user and password, so they have to stay in step.
const QString kClerk = QStringLiteral("HANDCLERK");
const QString kHandOffPassword = QStringLiteral("Hand#Off7");
} // namespace

// The hand-off exports through the application server: Maritz writes the
// same twelve files as in-process; full card numbers for CWT are refused by
// the server to a clerk without the card rights.
class tst_HandOffThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        // The callback runs the general fixture first and the hand-off data second. The function
        // handed to Fill answers any string with a null value typed as a byte array.
        m_books.Start(QStringLiteral("HANDOFF3"), kClerk, kHandOffPassword, [](const TThreeTierBooks::TExec &Exec) {
            TReportFixture::FillBooks(Exec);
            // No card number is held in full here.
            THandOffBooks::Fill(Exec, [](const QString &) { return QVariant(QMetaType(QMetaType::QByteArray)); });
        });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void maritz_data() { EngineRows(); }
    void maritz()
    {
        QFETCH(TSqlEngine, engine);
        auto login = m_books.Server().LogIn(m_books.Alias(engine), kClerk, kHandOffPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMaritzExport>(&login->Connection);
        // Makes sure the module really works through the server; an in-process run could produce
        // the same files and prove nothing about this path.
        QVERIFY(!dm->LocalAppServer());
        QTemporaryDir dir;
        // Here FilePath is a directory and needs its closing slash, whereas the CWT export below
        // takes a full file name.
        dm->FilePath = dir.path() + u'/';
        dm->Title = QStringLiteral("Vesko Travel");
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("ToDate")).SetAsDateTime(QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
        dm->ParamByName(QStringLiteral("ClientNo")).SetAsLargeInt(501);
        dm->RunQuery();
        // VESKO_SOURCE_DIR must name the source root; when it is unset the path starts at /tests.
        const QString golden =
            qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/salesreports/golden/handoff/maritz/");
        for (const QString &name : TMaritzLines::FileNames())
            QCOMPARE(Read(dir.filePath(name)), Read(golden + name));
    }

    void cwtNeedsCardRights_data() { EngineRows(); }
    void cwtNeedsCardRights()
    {
        QFETCH(TSqlEngine, engine);
        auto login = m_books.Server().LogIn(m_books.Alias(engine), kClerk, kHandOffPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCWTExport>(&login->Connection);
        QTemporaryDir dir;
        dm->FilePath = dir.filePath(QStringLiteral("cwt.txt"));
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("ClientGroup")).SetAsString(QStringLiteral("HANDOFF"));
        // Stays empty if RunQuery does not throw, so a missing refusal fails the check on the
        // message as well.
        QString raised;
        try {
            dm->RunQuery();
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QVERIFY2(raised.contains(QStringLiteral("Access Denied, User Permission Setting")), qPrintable(raised));
        // The refusal must leave nothing behind, not even an empty or partly written cwt.txt.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_MAIN(tst_HandOffThreeTier)
#include "tst_HandOffThreeTier.moc"
