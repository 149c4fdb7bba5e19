/*
 * Feeds payment files to the import reader and compares what it makes of them with golden texts,
 * expected messages or exact values. A file takes the path a user's file takes: ResolveImportFile
 * turns the chosen path into the one to read, unpacking an archive if need be, Read fills the
 * lines and batch values, and RemoveExtracted deletes the unpacked copy. The order matters, since
 * the copy has to exist until reading is done, while lines and batch stay in the reader
 * afterwards. Archives are built while the tests run, in one temporary folder shared by the class.
 */
#include "foundation/files/TextFile.h"
#include "foundation/zip/ZipProcs.h"
#include "platform/Exception.h"
#include "reconciliation/client/TPaymentImportFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A zip archive of stored (uncompressed) entries, in the given order.
QByteArray StoredZip(const QList<QPair<QString, QByteArray>> &Entries)
{
    // Bitwise CRC-32 as zip uses it. The inner step avoids a branch: 0 minus the low bit is either
    // 0 or all ones, so the polynomial is applied only when the bit shifted out was 1. Empty data
    // gives 0, because the start value and the final inversion cancel out.
    auto crc32 = [](const QByteArray &Data) {
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : Data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // Local headers and data go straight to out, while the directory records collect in central,
    // because the directory has to follow the last entry.
    QByteArray out, central;
    QDataStream o(&out, QIODevice::WriteOnly), c(&central, QIODevice::WriteOnly);
    // Zip numbers are little-endian and QDataStream writes big-endian by default, so each of the
    // three streams is switched.
    o.setByteOrder(QDataStream::LittleEndian);
    c.setByteOrder(QDataStream::LittleEndian);
    for (const auto &[name, data] : Entries) {
        const QByteArray n = name.toUtf8();
        // The offset is taken before anything of this entry is written, so it points at the
        // entry's own local header. For the second entry it is 30 header bytes plus the length of
        // the first name and of the first data.
        const quint32 crc = crc32(data), offset = quint32(out.size());
        // Method 0 means stored, which is why the same size is written twice, as packed and as
        // unpacked length. The date 0x21 is 1 January 1980 in the DOS format: year 0, month 1
        // shifted left by 5, day 1.
        o << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0x21) << crc
          << quint32(data.size()) << quint32(data.size()) << quint16(n.size()) << quint16(0);
        // Raw writes, because streaming a QByteArray with the operator would put a length in front
        // of the bytes.
        o.writeRawData(n.constData(), int(n.size()));
        o.writeRawData(data.constData(), int(data.size()));
        // The directory repeats the checksum, sizes and name of the local header and adds the
        // offset; both have to agree for a reader to accept the entry.
        c << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint16(0)
          << quint16(0x21) << crc << quint32(data.size()) << quint32(data.size()) << quint16(n.size()) << quint16(0)
          << quint16(0) << quint16(0) << quint16(0) << quint32(0) << offset;
        c.writeRawData(n.constData(), int(n.size()));
    }
    // Has to be read before central is appended: the end record needs the place where the
    // directory begins.
    const quint32 start = quint32(out.size());
    out += central;
    // Append makes this stream go on after the directory; without it writing would begin at the
    // start of out, over the first local header.
    QDataStream e(&out, QIODevice::WriteOnly | QIODevice::Append);
    e.setByteOrder(QDataStream::LittleEndian);
    // The entry count appears twice, for this disk and for the whole archive, which are the same
    // in a single-part archive.
    e << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(Entries.size()) << quint16(Entries.size())
      << quint32(central.size()) << start << quint16(0);
    return out;
}
} // namespace

// The eight pay-source layouts read into payment lines and batch values,
// compared byte for byte with golden text; the refusals of unusable files;
// the exact conversion of amount texts; the unpacking of a zipped file.
class tst_PaymentImportFile : public QObject
{
    Q_OBJECT

    static QString Fixture(const QString &Name)
    {
        // With the environment variable unset the path starts at "/tests" and the fixture is not
        // found.
        return qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reconciliation/paymentimport/") + Name;
    }

    // One TAB line per payment line (dates as yyyy-MM-dd, nulls empty), then
    // the batch values.
    static QByteArray AsText(const TPaymentImportFile &File)
    {
        // Field names and their order come from LineFields, for the heading as well as the cells,
        // so a new or moved field changes each golden text.
        QString out = TPaymentImportFile::LineFields().join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const TPaymentImportFile::TLine &line : File.Lines()) {
            QStringList cells;
            for (const QString &f : TPaymentImportFile::LineFields()) {
                // The null check comes first, so a null date gives an empty cell. Of a date with
                // time only the day is written; a wrong time of day would not show in the
                // comparison.
                const QVariant v = line.value(f);
                if (v.isNull())
                    cells << QString();
                else if (v.metaType().id() == QMetaType::QDateTime)
                    cells << v.toDateTime().date().toString(Qt::ISODate);
                else
                    cells << v.toString();
            }
            out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        const TPaymentImportFile::TBatch &b = File.Batch();
        // Service fee and check number are left empty when the batch has none, which keeps "none"
        // apart from a fee of 0. The check number is filled in last, so a percent sign in it
        // cannot be taken for a marker still to be replaced.
        out += QStringLiteral("PayAmount=%1\tHCCMemberFees=%2\tHCCMediaFees=%3\tServiceFee=%4\tPayMethod=%5\tCheckNo=%6\n")
                   .arg(b.PayAmount)
                   .arg(b.HCCMemberFees)
                   .arg(b.HCCMediaFees)
                   .arg(b.HasServiceFee ? QString::number(b.ServiceFee) : QString())
                   .arg(b.PayMethodIndex)
                   .arg(b.HasCheckNo ? b.CheckNo : QString());
        return out.toUtf8();
    }

    // Gives an empty text on agreement, otherwise a message with the path and the actual text.
    // With VESKO_UPDATE_GOLDEN set to 1 the golden file is first overwritten with Actual and then
    // read back, so such a run records the output instead of checking it.
    static QString CompareGolden(const QString &Name, const QByteArray &Actual)
    {
        const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reconciliation/golden/") + Name;
        QFile golden(path);
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            if (!golden.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QStringLiteral("cannot write ") + path;
            golden.write(Actual);
            // Closed so that the same QFile can be opened again for reading below.
            golden.close();
        }
        if (!golden.open(QIODevice::ReadOnly))
            return QStringLiteral("golden file missing: ") + path;
        const QByteArray want = golden.readAll();
        return want == Actual ? QString() : QStringLiteral("differs from %1:\n%2").arg(path, QString::fromUtf8(Actual));
    }

    // The text file lives only inside this function and is destroyed on return or exception, so it
    // is gone before a caller removes an unpacked copy.
    static void Read(TPaymentImportFile &File, const QString &Name)
    {
        std::unique_ptr<TTextFile> text = TTextFile::Open(Name);
        File.Read(*text);
    }

    // Removed with its contents when the test object is destroyed; the tests use different file
    // names in it.
    QTemporaryDir m_temp;

private slots:
    void goldenLines_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("paySource");
        QTest::addColumn<bool>("voidCancelled");
        QTest::addColumn<bool>("chainCode");
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<QString>("golden");
        // The tax line is dropped under country version 1 and its number
        // skipped; under 2 it is the hotel line's GST.
        QTest::newRow("Paymode") << "paymode.txt" << 0 << true << false << 1 << "PaymentImport.Paymode.txt";
        QTest::newRow("Paymode with GST") << "paymode.txt" << 0 << false << false << 2 << "PaymentImport.PaymodeGST.txt";
        QTest::newRow("Onyx") << "onyx.txt" << 1 << true << true << 2 << "PaymentImport.Onyx.txt";
        QTest::newRow("Onyx, no voiding") << "onyx.txt" << 1 << false << false << 1 << "PaymentImport.OnyxNoVoid.txt";
        QTest::newRow("Quorvel") << "quorvel.txt" << 2 << false << false << 1 << "PaymentImport.Quorvel.txt";
        QTest::newRow("Onyx II") << "onyx2.txt" << 3 << false << false << 1 << "PaymentImport.OnyxII.txt";
        QTest::newRow("Vesko") << "vesko.txt" << 4 << false << false << 1 << "PaymentImport.Vesko.txt";
        QTest::newRow("Parlo Card Services") << "parlo.txt" << 5 << false << false << 1 << "PaymentImport.Parlo.txt";
        QTest::newRow("TACS") << "tacs.txt" << 6 << false << false << 2 << "PaymentImport.TACS.txt";
        QTest::newRow("Marriott") << "marriott.txt" << 7 << true << false << 1 << "PaymentImport.Marriott.txt";
        // Zipped, the same lines; the unpacked copy goes afterwards.
        QTest::newRow("Marriott zipped") << "marriott.zip" << 7 << true << false << 1 << "PaymentImport.Marriott.txt";
    }
    void goldenLines()
    {
        QFETCH(QString, file);
        QFETCH(int, paySource);
        QFETCH(bool, voidCancelled);
        QFETCH(bool, chainCode);
        QFETCH(int, countryVersion);
        QFETCH(QString, golden);
        QString path = Fixture(file);
        // The zipped row has no fixture of its own: its archive is made from the plain text file,
        // with an inner name unlike the archive's name. The upper-case extension has to be
        // recognised too, as Extracted is expected to be true.
        if (file.endsWith(QLatin1String(".zip"))) {
            QFile plain(Fixture(QStringLiteral("marriott.txt")));
            QVERIFY(plain.open(QIODevice::ReadOnly));
            path = m_temp.filePath(QStringLiteral("MARRIOTT.ZIP"));
            QFile zip(path);
            QVERIFY(zip.open(QIODevice::WriteOnly));
            // No explicit close is needed, because zip goes out of scope with this block and is
            // flushed before the reader opens the path.
            zip.write(ZipProcs::ZipStreamToArchive(plain.readAll(), QStringLiteral("marriott-0310.txt")));
        }
        TPaymentImportFile::TOptions options;
        options.VoidCancelled = voidCancelled;
        options.MatchOnChainCode = chainCode;
        options.CountryVersion = countryVersion;
        TPaymentImportFile reader(paySource, options);
        const QString name = reader.ResolveImportFile(path);
        QCOMPARE(reader.Extracted(), file.endsWith(QLatin1String(".zip")));
        QCOMPARE(QFileInfo(name).fileName(),
                 reader.Extracted() ? QStringLiteral("marriott-0310.txt") : QFileInfo(path).fileName());
        Read(reader, name);
        reader.RemoveExtracted();
        // For a zipped row this holds only if the unpacked copy is gone, since its name differs
        // from path. A plain row passes with its file still there, as long as the reader handed
        // the given path back and unpacked nothing.
        QVERIFY(!QFileInfo::exists(name) || !reader.Extracted() && name == path);
        const QString diff = CompareGolden(golden, AsText(reader));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("paySource");
        QTest::addColumn<QString>("message");
        QTest::newRow("heading only") << "vesko-heading.txt" << 4 << "No Records Were Imported";
        QTest::newRow("Marriott line of 449") << "marriott-short.txt" << 7 << "No Records Were Imported";
        QTest::newRow("wrong pay source") << "onyx.txt" << 7 << "No Records Were Imported";
        // The failure's text, a blank and the line; nothing is kept.
        QTest::newRow("bad date")
            << "bad-date.txt" << 1
            << "'20261340' is not a valid date RC|||||||||X1||||||||20261340|20260101|||1|||||||100000000|||";
        // A commission rate that is no number fails when the stay is built.
        QTest::newRow("Paymode bad rate") << "paymode-bad-rate.txt" << 0
                                          << "'1O' is not a valid integer value D\t2\t\tHILTON\t\tSMITH/JOHN\tA1\t\t"
                                             "3/10/26\t3/12/26\t450.00\t1O\t45.00";
        QTest::newRow("missing file") << "no-such-file.txt" << 1 << "File Not Found";
    }
    // Resolving and reading share one try block, so a message may come from either step. The lines
    // have to be empty afterwards, also when the failure comes from a line in the middle of the
    // work.
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(int, paySource);
        QFETCH(QString, message);
        TPaymentImportFile reader(paySource, {});
        try {
            Read(reader, reader.ResolveImportFile(Fixture(file)));
            QFAIL("read");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        QVERIFY(reader.Lines().isEmpty());
    }

    // Amounts become whole cents without passing through a binary fraction. 12.345 is 1234.5 cents
    // and goes to the even 1234, while 12.355 is 1235.5 and goes to 1236. In doubles, 4.35 times
    // 100 falls just below 435 and cutting it off would give 434.
    void decimalCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << "1,234.56" << qint64(123456);
        QTest::newRow("whole") << "12" << qint64(1200);
        QTest::newRow("half to even, down") << "12.345" << qint64(1234);
        QTest::newRow("half to even, up") << "12.355" << qint64(1236);
        QTest::newRow("trailing minus") << "12.5-" << qint64(-1250);
        QTest::newRow("float trap") << "4.35" << qint64(435);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("many decimals") << "0.000000000000000000000000000000009" << qint64(0);
    }
    void decimalCents()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(TPaymentImportFile::DecimalCents(text), cents);
    }

    // An archive whose first entry would leave the private folder, or takes a
    // device name, is refused and nothing is written outside.
    void unsafeArchive_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("climbing") << "../escaped.txt";
        QTest::newRow("absolute") << "/tmp/escaped.txt";
        QTest::newRow("device name") << "NUL.txt";
    }
    void unsafeArchive()
    {
        QFETCH(QString, entry);
        const QString path = m_temp.filePath(QStringLiteral("unsafe.zip"));
        QFile zip(path);
        QVERIFY(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
        zip.write(ZipProcs::ZipStreamToArchive("x\r\n", entry));
        // Closed before resolving, so that the reader finds the complete archive on disk; the same
        // file is truncated and written again for the next row.
        zip.close();
        TPaymentImportFile reader(7, {});
        QVERIFY_THROWS_EXCEPTION(Exception, reader.ResolveImportFile(path));
        QVERIFY(!reader.Extracted());
        // The system's temporary folder is where the climbing name would land from a private
        // folder directly inside it, and where the absolute name points if that folder is /tmp.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/escaped.txt")));
    }

    // Only the archive's first entry is the payment file: what follows it is
    // neither unpacked nor able to stop the import.
    void onlyFirstEntryIsUnpacked()
    {
        QFile plain(Fixture(QStringLiteral("marriott.txt")));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        const QByteArray text = plain.readAll();
        const QString path = m_temp.filePath(QStringLiteral("two-entries.zip"));
        QFile zip(path);
        QVERIFY(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second entry has a climbing name on purpose: as the first entry such a name is
        // refused, here it must simply be passed over.
        zip.write(StoredZip({{QStringLiteral("marriott-0310.txt"), text},
                             {QStringLiteral("../beside.txt"), QByteArray("not a payment file")}}));
        zip.close();
        TPaymentImportFile reader(7, {});
        const QString name = reader.ResolveImportFile(path);
        QVERIFY(reader.Extracted());
        QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("marriott-0310.txt"));
        // Lists the whole private folder, so any additional unpacked file fails the comparison,
        // whatever its name.
        QCOMPARE(QDir(QFileInfo(name).absolutePath()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("marriott-0310.txt")});
        // Two steps up from the file: its folder, then that folder's parent, where the second
        // entry's name would lead.
        QVERIFY(!QFileInfo::exists(QFileInfo(QFileInfo(name).absolutePath()).absolutePath() +
                                   QStringLiteral("/beside.txt")));
        QFile extracted(name);
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), text);
        // Closed first, because a platform such as Windows refuses to delete a file that is still
        // open.
        extracted.close();
        reader.RemoveExtracted();
    }

    void paySourceList()
    {
        // The position in this list is the pay source number the other tests pass to the reader,
        // from 0 for the first to 7 for the last; moving an entry would shift the numbers.
        QCOMPARE(TPaymentImportFile::PaySourceText(),
                 QStringLiteral("Paymode\rOnyx\rQuorvel\rOnyx II\rVesko\rParlo Card Services\rTACS -- Perot "
                                "Systems\rMarriott"));
        QCOMPARE(TPaymentImportFile::TACSStatusText(QStringLiteral("XP")), QStringLiteral("Non Participating"));
        QCOMPARE(TPaymentImportFile::OnyxStatusText(QLatin1Char('6')),
                 QStringLiteral("Adjustment to previously reported commission record"));
        // A status without a text gives an empty string, not an exception.
        QCOMPARE(TPaymentImportFile::QuorvelStatusText(QLatin1Char('8')), QString());
    }
};

// Nothing here shows a widget, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_PaymentImportFile)
#include "tst_PaymentImportFile.moc"
