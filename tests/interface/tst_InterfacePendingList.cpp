/*
 * Drives TdmServerInterface directly against seeded Interface_Text and Interface_Msg rows on both
 * engines. Fill stores six records and their messages once, and the tests share them, so a test
 * that adds a record has to remove it again. Module opens a session with chosen card rights and
 * attaches a fresh module to it; the tests then copy the module's parameters, change a few and
 * read the returned rows. Record texts are zipped and then enciphered before storage, and a detail
 * request turns them back into nested invoices, bookings and agents.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "foundation/zip/ZipProcs.h"
#include "interface/server/TdmServerInterface.h"
#include "platform/dataset/Field.h"

#include <QBuffer>

// The agency's pending interface records on both engines: which rows are
// listed for which request, the latest processing error of each, and the
// record text read into nested rows for a user with both card rights.
class tst_InterfacePendingList : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Counts up with each session, so that no two calls of Module use the same session name.
    int m_alias = 0;

    // Hands the session back through the reference because the module keeps working with it.
    // Callers declare the session before the module, so the module is destroyed first. Both rights
    // are on unless a test turns one off.
    std::unique_ptr<TdmServerInterface> Module(TSqlEngine E, std::unique_ptr<TBaseDatabaseDataModule> &Session,
                                               bool ViewFullCCNo = true, bool CCReportGenerator = true)
    {
        Session = m_dbs(E).NewSession(QStringLiteral("IFPENDING%1").arg(++m_alias), 1);
        // The rights are set before the module is attached, so every request it serves sees them.
        Session->KDVUserPermissions().EnableViewFullCCNo = ViewFullCCNo;
        Session->KDVUserPermissions().EnableCCReportGenerator = CCReportGenerator;
        auto m = std::make_unique<TdmServerInterface>();
        m->SetDatabaseDM(Session.get());
        return m;
    }

    // Tab separated lines ended by CR LF. The "0" line is invoice 1001, the two "1" lines are its
    // bookings and the "A" line is an agent of the booking above it. Read back, this gives
    // "1001[AIR/1 HOTEL/0]": one agent for the first booking, none for the second.
    static QByteArray RecordText()
    {
        return QByteArrayLiteral("0\t1001\tGRP\t010526\tSMITH/JOHN\r\n"
                                 "1\t1\tAIR\tSMITH/JOHN\r\n"
                                 "A\tAG1\tI\r\n"
                                 "1\t2\tHOTEL\tSMITH/JOHN\r\n");
    }

    // Inserts one record. An invalid QVariant is stored as null, which is how a test leaves the
    // sequence, the invoice number or the processing time unset. Stored goes in as it is, so the
    // caller must have zipped and enciphered it, or may pass rubbish on purpose.
    void Record(TSqlEngine E, TBaseDatabaseDataModule &Session, qint64 RecNo, int Agency, int Type,
                const QVariant &SeqNo, const QVariant &InvoiceNo, int ARCNo, const QDateTime &Stamp,
                const QVariant &Processed, const QVariant &Stored)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, IF_Type, SeqNo, InvoiceNo, "
                                  "ARCNo, Time_Stamp, Process_TimeStamp, RecLoc, IndexNo, Text_Encrypt) values (:R, "
                                  ":A, :T, :S, :I, :ARC, :TS, :P, 'ABC123', 0, :X)"),
                   {{QStringLiteral("R"), RecNo},
                    {QStringLiteral("A"), Agency},
                    {QStringLiteral("T"), Type},
                    {QStringLiteral("S"), SeqNo},
                    {QStringLiteral("I"), InvoiceNo},
                    {QStringLiteral("ARC"), ARCNo},
                    {QStringLiteral("TS"), Stamp},
                    {QStringLiteral("P"), Processed},
                    {QStringLiteral("X"), Stored}});
        Q_UNUSED(Session);
    }
    // The names shift here: No becomes the message's own RecNo, while RecNo goes into
    // Interface_LinkNo and points to the interface record.
    void Message(TSqlEngine E, qint64 No, qint64 RecNo, int Source, int Type, const QDateTime &Stamp,
                 const QString &Text)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Interface_Msg (RecNo, Agency_LinkNo, Interface_LinkNo, Msg_Source, "
                                  "Msg_Type, Time_Stamp, Msg) values (:N, 1, :R, :S, :T, :TS, :M)"),
                   {{QStringLiteral("N"), No},
                    {QStringLiteral("R"), RecNo},
                    {QStringLiteral("S"), Source},
                    {QStringLiteral("T"), Type},
                    {QStringLiteral("TS"), Stamp},
                    {QStringLiteral("M"), Text}});
    }
    // A full hour in January 2026, so At(4, 11) is the 4th at 11:00.
    static QDateTime At(int Day, int Hour)
    {
        return QDateTime(QDate(2026, 1, Day), QTime(Hour, 0));
    }

    void Fill(TSqlEngine E)
    {
        auto session = m_dbs(E).NewSession(QStringLiteral("IFPENDINGFILL%1").arg(int(E)), 1);
        // The archive needs a name of its own, because QBuffer works on the array it is given and
        // does not copy it.
        QByteArray archive = ZipProcs::ZipStreamToArchive(RecordText(), QStringLiteral("Text2"));
            QBuffer buffer(&archive);
        buffer.open(QIODevice::ReadOnly);
        // The enciphered text is made once and stored in five of the six records, so records 1 and
        // 2 must give the same detail.
        const QVariant stored = session->EncryptParamFromStream(buffer);
        const QVariant none;
        // Never processed and without an invoice number. Its SortInvoiceNo is expected to be 1,
        // that of record 2, which has number 77, to be 0.
        Record(E, *session, 1, 1, 1, none, none, 111, At(1, 10), none, stored);
        // Already processed, with sequence 0 and the one settlement number 222. It is listed by
        // default, and just the IgnoreProcessed request drops it.
        Record(E, *session, 2, 1, 1, 0, qint64(77), 222, At(3, 10), At(4, 9), stored);
        // Part of a multi-part record, another kind, another agency.
        Record(E, *session, 3, 1, 1, 2, none, 111, At(3, 10), none, stored);
        Record(E, *session, 4, 1, 2, none, none, 111, At(3, 10), none, stored);
        Record(E, *session, 5, 2, 1, none, none, 111, At(3, 10), none, stored);
        // A text that cannot be deciphered.
        Record(E, *session, 6, 1, 1, none, none, 111, At(5, 10), none, QByteArray("not a stored text"));

        // The later time stamp wins over a greater text; at the same moment
        // the greater text; the download's messages and notes never show.
        Message(E, 1, 2, 1, 0, At(4, 9), QStringLiteral("Z at nine"));
        // This and the next message share their moment, so "B at eleven" wins by its text. "Z at
        // nine" has the greatest text and loses by its time.
        Message(E, 2, 2, 1, 0, At(4, 11), QStringLiteral("A at eleven"));
        Message(E, 3, 2, 1, 0, At(4, 11), QStringLiteral("B at eleven"));
        // Source 0 here and type 1 in the next message are both later than the winner at eleven,
        // so each would be shown if it were not filtered out.
        Message(E, 4, 2, 0, 0, At(4, 12), QStringLiteral("Download"));
        Message(E, 5, 2, 1, 1, At(4, 12), QStringLiteral("Note"));
        // The next message has the smaller hour but falls on the following day, so the order must
        // come from the full time stamp.
        Message(E, 6, 1, 1, 0, At(1, 23), QStringLiteral("Client Not Found"));
        Message(E, 7, 1, 1, 0, At(2, 1), QStringLiteral("Vendor Not Found"));
        // Longer than the list's column.
        Message(E, 8, 1, 1, 0, At(2, 2), QStringLiteral("Vendor Not Found: ") + QString(90, QLatin1Char('X')));
    }

    // "RecNo:SortInvoiceNo:error" of every row, by RecNo.
    static QString Rows(TClientDataSet &Ds)
    {
        // The map sorts by RecNo, so the text does not depend on the order in which the rows
        // arrive.
        QMap<qint64, QString> rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            const qint64 no = Ds.FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
            rows[no] = QStringLiteral("%1:%2:%3")
                           .arg(no)
                           .arg(Ds.FieldByName(QStringLiteral("SortInvoiceNo"))->AsLargeInt())
                           .arg(Ds.FieldByName(QStringLiteral("Process_ErrorMsg"))->AsString());
        }
        return QStringList(rows.values()).join(QLatin1Char(','));
    }
    static TClientDataSet &Nested(TDataSet &Ds, const char *Name)
    {
        // The cast is not checked at run time, so Name must be a field that holds a nested
        // dataset.
        return *static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }

private slots:
    void initTestCase()
    {
        // The databases must exist before Fill opens a session on them.
        m_dbs.Create(QStringLiteral("IFPENDING"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void listed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("arcNo");
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<QVariant>("ignoreProcessed");
        QTest::addColumn<QString>("expected");
        // "Vendor Not Found: " has 18 characters and is followed by 90 X in the stored message.
        // The list's column holds 80, so 80 - 18 = 62 of them remain.
        const QString first = QStringLiteral("1:1:Vendor Not Found: ") + QString(80 - 18, QLatin1Char('X'));
        // Record 6 has no message and ends in an empty error. Records 3, 4 and 5 appear in none of
        // the expected lists.
        const QString all = first + QStringLiteral(",2:0:B at eleven,6:1:");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QVariant x;
            // An invalid QVariant means that the test leaves this parameter as the module supplies
            // it.
            QTest::newRow(n + " every pending record") << e << x << x << x << all;
            QTest::newRow(n + " processed ones listed again") << e << x << x << QVariant(false) << all;
            // Record 2 has a processing time and is left out.
            QTest::newRow(n + " never processed only") << e << x << x << QVariant(true)
                                                       << first + QStringLiteral(",6:1:");
            // Just record 2 has number 222; the other records have 111.
            QTest::newRow(n + " one settlement number") << e << QVariant(222) << x << x << "2:0:B at eleven";
            // The moment is the start of the 2nd. Record 1 is stamped on the 1st and drops out,
            // records 2 and 6 are stamped on the 3rd and the 5th.
            QTest::newRow(n + " stored after a moment") << e << x << QVariant(At(2, 0)) << x
                                                        << "2:0:B at eleven,6:1:";
        }
    }
    void listed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, arcNo);
        QFETCH(QVariant, timestamp);
        QFETCH(QVariant, ignoreProcessed);
        QFETCH(QString, expected);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        // Both card rights are off, which shows that a list without detail needs neither.
        auto m = Module(engine, session, false, false);
        TParams params;
        // Starts from the module's own parameters, so that those a test does not set are still
        // present.
        params.Assign(m->GetParams());
        if (arcNo.isValid())
            params.ParamByName(QStringLiteral("ARCNo")).SetValue(arcNo);
        if (timestamp.isValid())
            params.ParamByName(QStringLiteral("Timestamp")).SetValue(timestamp);
        if (ignoreProcessed.isValid())
            params.ParamByName(QStringLiteral("IgnoreProcessed")).SetValue(ignoreProcessed);
        TClientDataSet &rows = m->GetData(&params);
        QCOMPARE(Rows(rows), expected);
        // Without detail no record is read, and no enciphered text is sent.
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Records 1 and 2 do have a readable text, so zero nested invoices here means that it
            // was not read, not that it was empty.
            QCOMPARE(Nested(rows, "Invoice").RecordCount(), 0);
            QVERIFY(rows.FieldByName(QStringLiteral("Text_Encrypt"))->IsNull());
        }
    }

    // One module serves lists with and without detail in turn: each list
    // reads the texts only when it deciphers them.
    void detailAndPlainInTurn_data() { EngineRows(); }
    // Uses one module for four lists, so that anything left over from the previous list would show
    // in the next.
    void detailAndPlainInTurn()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        // Gives "RecNo:invoices:text" for each row in the order received, with "-" for a null text
        // and "T" for one that is present. The rows are read out fully before the next request is
        // made.
        auto list = [&](bool Detail) {
            TParams params;
            params.Assign(m->GetParams());
            params.ParamByName(QStringLiteral("IncludeDetail")).SetValue(Detail);
            TClientDataSet &rows = m->GetData(&params);
            QStringList seen;
            for (rows.First(); !rows.Eof(); rows.Next())
                seen << QStringLiteral("%1:%2:%3")
                            .arg(rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt())
                            .arg(Nested(rows, "Invoice").RecordCount())
                            .arg(rows.FieldByName(QStringLiteral("Text_Encrypt"))->IsNull() ? "-" : "T");
            return seen.join(QLatin1Char(','));
        };
        const QString plain = QStringLiteral("1:0:-,2:0:-,6:0:-");
        // Record 6 has its text in the list but no invoice, because the text cannot be deciphered.
        const QString detail = QStringLiteral("1:1:T,2:1:T,6:0:T");
        // Both kinds are asked for twice, so the change is tested in both directions and a plain
        // list also follows a detailed one.
        QCOMPARE(list(false), plain);
        QCOMPARE(list(true), detail);
        QCOMPARE(list(false), plain);
        QCOMPARE(list(true), detail);
    }

    void detail_data() { EngineRows(); }
    // Walks three levels, record, invoice and booking, and counts the agents at the fourth. An
    // invoice is written as its number with the bookings in brackets, each as travel type and
    // number of agents.
    void detail()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        TParams params;
        params.Assign(m->GetParams());
        params.ParamByName(QStringLiteral("IncludeDetail")).SetValue(true);
        TClientDataSet &rows = m->GetData(&params);
        QMap<qint64, QString> read;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            TClientDataSet &invoice = Nested(rows, "Invoice");
            QStringList parts;
            for (invoice.First(); !invoice.Eof(); invoice.Next()) {
                TClientDataSet &booking = Nested(invoice, "Booking");
                QStringList bookings;
                for (booking.First(); !booking.Eof(); booking.Next())
                    bookings << QStringLiteral("%1/%2")
                                    .arg(booking.FieldByName(QStringLiteral("TravelType"))->AsString())
                                    .arg(Nested(booking, "Agent").RecordCount());
                parts << invoice.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char('[') +
                             bookings.join(QLatin1Char(' ')) + QLatin1Char(']');
            }
            // A record without an invoice still gets an entry, with an empty text, so that the key
            // check below can tell it from a record that was not listed.
            read[rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt()] = parts.join(QLatin1Char(';'));
        }
        QCOMPARE(read.keys(), (QList<qint64>{1, 2, 6}));
        QCOMPARE(read.value(1), QStringLiteral("1001[AIR/1 HOTEL/0]"));
        QCOMPARE(read.value(2), read.value(1));
        // The unreadable record is listed without detail.
        QCOMPARE(read.value(6), QString());
    }

    // A stored text with a number out of range is listed without detail and
    // names itself; every other record still loads.
    void oneBadRecordDoesNotBlockTheList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("text");
        // A number beyond 32 bits in the invoice line's branch, or in the
        // first number of a booking under an invoice line already read.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " invoice line")
                << e << QByteArrayLiteral("0\t7\tGRP\t010526\tSMITH/JOHN\t\t\t\t\t\t99999999999\r\n");
            // The invoice line has been read by the time the booking fails, yet the test expects
            // no invoice for the record, so the part already read must be dropped.
            QTest::newRow(n + " booking line")
                << e << QByteArrayLiteral("0\t7\tGRP\t010526\tSMITH/JOHN\r\n1\t99999999999\tAIR\tSMITH/JOHN\r\n");
        }
    }
    void oneBadRecordDoesNotBlockTheList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, text);
        {
            // The inner block ends the writing session before the list is requested.
            auto writer = m_dbs(engine).NewSession(QStringLiteral("IFPENDINGBAD%1").arg(int(engine)), 1);
            QByteArray archive = ZipProcs::ZipStreamToArchive(text, QStringLiteral("Text2"));
            QBuffer buffer(&archive);
            buffer.open(QIODevice::ReadOnly);
            // Record 7 is like record 1 in agency, type and empty fields, so it meets the same
            // conditions for being listed.
            Record(engine, *writer, 7, 1, 1, QVariant(), QVariant(), 111, At(6, 10), QVariant(),
                   writer->EncryptParamFromStream(buffer));
        }
        // Removes the record even when a failing check leaves the function early; otherwise the
        // other tests would find a seventh record. Declared before the session and the module, it
        // runs after both are gone.
        auto removeBad = qScopeGuard([&] { m_dbs.Exec(engine, QStringLiteral("delete from Interface_Text where RecNo = 7")); });
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session);
        TParams params;
        params.Assign(m->GetParams());
        params.ParamByName(QStringLiteral("IncludeDetail")).SetValue(true);
        TClientDataSet &rows = m->GetData(&params);
        QMap<qint64, int> invoices;
        QString error;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const qint64 no = rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
            // The count is kept for each record, so that the good records can be checked beside
            // the bad one.
            invoices[no] = Nested(rows, "Invoice").RecordCount();
            if (no == 7)
                error = rows.FieldByName(QStringLiteral("Process_ErrorMsg"))->AsString();
        }
        // Checked first, because value() gives 0 for an absent key as well as for a record without
        // invoices.
        QCOMPARE(invoices.keys(), (QList<qint64>{1, 2, 6, 7}));
        QCOMPARE(invoices.value(1), 1);
        QCOMPARE(invoices.value(2), 1);
        QCOMPARE(invoices.value(7), 0);
        // Compares the beginning only, so the rest of the message may vary.
        QVERIFY2(error.startsWith(QStringLiteral("Interface Record 7 Not Read: Invalid Integer Format")),
                 qPrintable(error));
    }

    // Covers the three combinations that lack a right. The fourth, with both rights, is the one
    // the detail test uses.
    void detailNeedsBothCardRights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("viewFull");
        QTest::addColumn<bool>("reportGenerator");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " no full card numbers") << e << false << true;
            QTest::newRow(n + " no card report generator") << e << true << false;
            QTest::newRow(n + " neither") << e << false << false;
        }
    }
    void detailNeedsBothCardRights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, viewFull);
        QFETCH(bool, reportGenerator);
        std::unique_ptr<TBaseDatabaseDataModule> session;
        auto m = Module(engine, session, viewFull, reportGenerator);
        TParams params;
        params.Assign(m->GetParams());
        params.ParamByName(QStringLiteral("IncludeDetail")).SetValue(true);
        // The refusal stops the whole request: GetData raises instead of returning the rows
        // without their detail.
        QCOMPARE(RaisedText([&] { m->GetData(&params); }), QStringLiteral("Access Denied, User Permission Setting"));
    }
};

// Runs without a GUI application, since the module and its datasets are used directly.
QTEST_GUILESS_MAIN(tst_InterfacePendingList)
#include "tst_InterfacePendingList.moc"
