#include "reconciliation/client/TACHFile.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace
{
QString Blanks(int Width)
{
    return QString(Width, u' ');
}

QString Zeros(qint64 Value, int Width)
{
    return Misc::ZeroPad(QString::number(Value), Width);
}

struct TEntry
{
    int ProfileType;
    qint64 PaymentNo, Amount;
    QString ProfileNo, Name, Account, Routing;
};
} // namespace

void TACHFile::SplitAccount(const QString &CKCCNo, QString &Account, QString &Routing)
{
    const qsizetype slash = CKCCNo.indexOf(u'/');
    Account = slash < 0 ? CKCCNo : CKCCNo.left(slash);
    Routing = slash < 0 ? QString() : CKCCNo.mid(slash + 1);
}

QByteArray TACHFile::Build(TDataSet &Rows)
{
    LeftOut.clear();
    QList<TEntry> entries;
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        TEntry e;
        e.ProfileType = Rows.FieldByName(QStringLiteral("ProfileType"))->AsInteger();
        e.PaymentNo = Rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        e.Amount = Rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
        if (e.Amount < 0) {
            LeftOut << e.PaymentNo;
            continue;
        }
        // Ten digits of cents; a longer amount would lose its leading digits.
        if (e.Amount > Q_INT64_C(9999999999))
            throw Exception(QStringLiteral("Amount Too Large For The ACH File, Payment No ") +
                            QString::number(e.PaymentNo));
        e.ProfileNo = Rows.FieldByName(QStringLiteral("ProfileNo"))->AsString();
        e.Name = Rows.FieldByName(QStringLiteral("Name"))->AsString().toUpper();
        SplitAccount(Rows.FieldByName(QStringLiteral("CKCCNo"))->AsString(), e.Account, e.Routing);
        e.Account = Misc::TrimBlanks(e.Account);
        e.Routing = Misc::TrimBlanks(e.Routing);
        entries << e;
    }
    Rows.First();
    if (entries.isEmpty())
        return {};

    const QDateTime now = (Clock ? *Clock : TClock::System()).Now();
    const QString today = now.toString(QStringLiteral("yyMMdd"));
    const QString client = Misc::ZeroPad(ClientNumber.trimmed(), 10);
    const QString routing = BankRoutingNo.trimmed();
    const QString destination = routing.isEmpty() ? Blanks(10) : Misc::PadRight(u' ' + routing, 10);
    const QString originatingBank = routing.isEmpty() ? Blanks(8) : Misc::PadRight(routing.left(8), 8);

    QStringList records;
    if (!FileDescriptor.trimmed().isEmpty())
        records << FileDescriptor.trimmed().toUpper();
    int nachaRecords = 0;
    auto add = [&](const QString &Record) {
        Q_ASSERT(Record.size() == 94);
        records << Record;
        ++nachaRecords;
    };
    add(QStringLiteral("101") + destination + client + today + now.toString(QStringLiteral("HHmm")) +
        QStringLiteral("A09410") + QStringLiteral("1") + Blanks(23) + Blanks(23) + Blanks(8));

    int batchNo = 0;
    qint64 fileEntries = 0, fileTotal = 0, fileHash = 0;
    for (qsizetype i = 0; i < entries.size();) {
        ++batchNo;
        const int type = entries.at(i).ProfileType;
        add(QStringLiteral("5220") + Blanks(36) + client + (type == 0 ? QStringLiteral("PPD") : QStringLiteral("CCD")) +
            Blanks(10) + Blanks(6) + today + Blanks(3) + QStringLiteral("1") + originatingBank + Zeros(batchNo, 7));
        qint64 batchEntries = 0, batchTotal = 0, batchHash = 0;
        for (; i < entries.size() && entries.at(i).ProfileType == type; ++i) {
            const TEntry &e = entries.at(i);
            const QString receiving = Misc::ZeroPad(e.Routing.left(4), 4) + Misc::ZeroPad(e.Routing.mid(4, 5), 5);
            add(QStringLiteral("622") + receiving + Misc::PadRight(e.Account, 17) + Zeros(e.Amount, 10) +
                Misc::PadRight(e.ProfileNo, 15) + Misc::PadRight(e.Name, 22) + QStringLiteral("CA") +
                QStringLiteral("0") + QString(15, u'0'));
            ++batchEntries;
            batchTotal += e.Amount;
            // The hash adds the receiving banks' 8-digit identifications.
            batchHash += receiving.left(8).toLongLong();
        }
        add(QStringLiteral("8220") + Zeros(batchEntries, 6) + Zeros(batchHash % Q_INT64_C(10000000000), 10) +
            QString(12, u'0') + Zeros(batchTotal, 12) + client + Blanks(19) + Blanks(6) + originatingBank +
            Zeros(batchNo, 7));
        fileEntries += batchEntries;
        fileTotal += batchTotal;
        fileHash += batchHash;
    }
    // With the file control; the block count covers the fill records too.
    const int blocks = (nachaRecords + 1 + 9) / 10;
    add(QStringLiteral("9") + Zeros(batchNo, 6) + Zeros(blocks, 6) + Zeros(fileEntries, 8) +
        Zeros(fileHash % Q_INT64_C(10000000000), 10) + QString(12, u'0') + Zeros(fileTotal, 12) + Blanks(39));
    while (nachaRecords % 10 != 0)
        add(QString(94, u'9'));
    return AnsiCodec::ToAnsi(records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}
