#include "interface/client/TDMLocalInterfaceRecord.h"

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/files/TextFile.h"
#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "foundation/text/ParseStr.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TServerModuleChannel.h"
#include "interface/server/TdmServerInterfaceRecord.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInterfaceRecord)

namespace
{
// A header number: digits with an optional sign and nothing else, within
// 64 bits; an empty text is 0.
qint64 HeaderNumber(const QByteArray &Field)
{
    const QString text = Misc::TrimBlanks(AnsiCodec::FromAnsi(Field));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

qint32 HeaderInt32(const QByteArray &Field)
{
    const qint64 value = HeaderNumber(Field);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(AnsiCodec::FromAnsi(Field)));
    return qint32(value);
}

// Close the dataset however the import ends.
struct TCloseOnExit
{
    TClientDataSet *Rows;
    ~TCloseOnExit()
    {
        if (Rows)
            Rows->Close();
    }
};
} // namespace

void TDMLocalInterfaceRecord::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
}

TClientDataSet *TDMLocalInterfaceRecord::InterfaceMsgCDS()
{
    TClientDataSet *rows = MainQueryDataset();
    if (!rows || !rows->Active())
        return nullptr;
    TField *f = rows->FindField(QStringLiteral("InterfaceMsg"));
    return f && f->DataType() == ftDataSet ? static_cast<TDataSetField *>(f)->NestedDataSet() : nullptr;
}

bool TDMLocalInterfaceRecord::LoadInterfaceRecord(qint64 RecNo, const QDateTime &Time_Stamp, QString &Interface_Text)
{
    m_loaded = false;
    PrepareQuery();
    ParamByName(QStringLiteral("recNo")).SetAsLargeInt(RecNo);
    if (Time_Stamp.isValid())
        ParamByName(QStringLiteral("Time_Stamp")).SetAsDateTime(Time_Stamp);
    ParamByName(QStringLiteral("LockRecord")).SetAsBoolean(true);
    // No text to decipher in a dataset opened for new rows.
    ParamByName(QStringLiteral("DecryptRecord")).SetAsBoolean(RecNo >= 1);
    RunQuery();
    TClientDataSet *rows = MainQueryDataset();
    if (!rows->Active() || rows->IsEmpty())
        return false;
    rows->First();
    Interface_Text = rows->FieldByName(QStringLiteral("Text"))->AsString();
    m_loaded = true;
    return true;
}

void TDMLocalInterfaceRecord::CancelInterfaceRecord()
{
    if (!m_loaded)
        return;
    TClientDataSet *rows = MainQueryDataset();
    rows->Edit();
    rows->FieldByName(QStringLiteral("Process_TimeStamp"))->SetAsDateTime(QDateTime::currentDateTime());
    rows->Post();
    SaveInterfaceRecords();
}

void TDMLocalInterfaceRecord::SaveInterfaceRecords()
{
    TClientDataSet *rows = MainQueryDataset();
    if (!rows || !rows->Active())
        return;
    ApplyUpdates(QStringLiteral("Download"));
}

void TDMLocalInterfaceRecord::Log_Interface_Msg(const QString &Msg, qint32 Msg_Source, qint32 MsgType,
                                                qint32 MsgCategory, const QString &RecLoc, qint64 InvoiceNo,
                                                qint64 Interface_LinkNo)
{
    if (!m_loaded)
        return;
    TClientDataSet *msgs = InterfaceMsgCDS();
    if (!msgs)
        return;
    msgs->Append();
    msgs->FieldByName(QStringLiteral("Msg"))->SetAsString(Msg.left(255));
    msgs->FieldByName(QStringLiteral("Msg_Type"))->SetAsInteger(MsgType);
    msgs->FieldByName(QStringLiteral("Msg_Category"))->SetAsInteger(MsgCategory);
    msgs->FieldByName(QStringLiteral("Msg_Source"))->SetAsInteger(Msg_Source);
    msgs->FieldByName(QStringLiteral("Time_Stamp"))->SetAsDateTime(QDateTime::currentDateTime());
    msgs->FieldByName(QStringLiteral("RecLoc"))->SetAsString(RecLoc.left(6));
    msgs->FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(InvoiceNo);
    if (Interface_LinkNo != -1)
        msgs->FieldByName(QStringLiteral("Interface_LinkNo"))->SetAsLargeInt(Interface_LinkNo);
    msgs->Post();
}

qint64 TDMLocalInterfaceRecord::WriteRec(qint32 IF_Type, qint32 CRS, const QString &RecLoc, qint32 IndexNo,
                                         qint64 InvoiceNo, qint32 InvoiceType, qint64 Source_RecNo, qint32 ARCNo,
                                         const QString &Text, const QString &AgentId, const QString &GDSSeqNo)
{
    TClientDataSet *rows = MainQueryDataset();
    const bool serverKey = IF_Type == 0 && Source_RecNo == 0;
    qint64 recNo = 0;
    if (rows && rows->Active()) {
        recNo = serverKey ? GetNewRecNo() : RecNoIndex();
        rows->Append();
    } else {
        recNo = LoadRecord(serverKey ? -2 : -1, QString(), false);
        rows = MainQueryDataset();
    }
    auto field = [rows](const char *Name) { return rows->FieldByName(QLatin1String(Name)); };
    field("RecNo")->SetAsLargeInt(recNo);
    field("IF_Type")->SetAsInteger(IF_Type);
    field("CRS")->SetAsInteger(CRS);
    field("Time_Stamp")->SetAsDateTime(QDateTime::currentDateTime());
    field("RecLoc")->SetAsString(RecLoc.isEmpty() ? QStringLiteral(" ") : RecLoc.left(6));
    field("IndexNo")->SetAsInteger(IndexNo);
    field("InvoiceType")->SetAsInteger(InvoiceType);
    if (InvoiceNo != 0)
        field("InvoiceNo")->SetAsLargeInt(InvoiceNo);
    if (ARCNo != 0)
        field("ARCNo")->SetAsInteger(ARCNo);
    if (Source_RecNo != 0)
        field("Source_RecNo")->SetAsLargeInt(Source_RecNo);
    field("AgentID")->SetAsString(AgentId.left(10));
    if (GDSSeqNo.isEmpty())
        field("GDSSeqNo")->Clear();
    else
        field("GDSSeqNo")->SetAsString(GDSSeqNo.left(20));
    field("Text")->SetAsString(Text);
    rows->Post();
    return recNo;
}

void TDMLocalInterfaceRecord::SaveProcessingLog(const QString &Buf)
{
    WriteRec(4, 0, QString(), 0, 0, 0, -1, 0, Buf, QString(), QString());
}

int TDMLocalInterfaceRecord::ImportFromFile(const QString &Filename)
{
    std::unique_ptr<TTextFile> file = TTextFile::Open(Filename);
    const int count = InternalImportFromFile(*file);
    file->Close();
    return count;
}

int TDMLocalInterfaceRecord::ImportFromString(const QByteArray &Text)
{
    std::unique_ptr<TTextFile> file = TTextFile::OpenText(QString(), Text);
    const int count = InternalImportFromFile(*file);
    file->Close();
    return count;
}

int TDMLocalInterfaceRecord::InternalImportFromFile(TTextFile &InFile)
{
    QString none;
    LoadInterfaceRecord(-1, QDateTime(), none);
    TCloseOnExit closer{MainQueryDataset()};
    QStringList lines;
    bool headerPending = false;
    int count = 0;
    qint64 invoiceNo = 0;
    qint32 arcNo = 0;
    qint32 tranType = 0;
    QString recLoc;
    auto writeRecord = [&] {
        WriteRec(1, 0, recLoc, count, invoiceNo, tranType, -1, arcNo, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                 QString(), QString());
    };
    Misc::ParseStr fields;
    QString line;
    while (InFile.ReadStr(line)) {
        fields.Parse(AnsiCodec::ToAnsi(line), QByteArrayLiteral("\t"));
        const QByteArray kind = fields.GetField(1);
        if ((kind == "P" || kind == "0") && headerPending) {
            writeRecord();
            lines.clear();
            ++count;
        }
        if (kind == "P")
            headerPending = false;
        if (kind == "0") {
            headerPending = true;
            invoiceNo = HeaderNumber(fields.GetField(2));
            arcNo = HeaderInt32(fields.GetField(9));
            recLoc = AnsiCodec::FromAnsi(fields.GetField(8));
            const QByteArray type = fields.GetField(12);
            const QByteArray code = fields.GetField(15);
            if (type.isEmpty())
                tranType = 0;
            else if (code == "V")
                tranType = 9;
            else if (code == "U")
                tranType = 8;
            else if (code == "E")
                tranType = 4;
            else
                tranType = HeaderInt32(type);
        }
        lines << line;
    }
    if (headerPending) {
        writeRecord();
        ++count;
    }
    if (count > 0)
        SaveInterfaceRecords();
    return count;
}

bool TDMLocalInterfaceRecord::Check_Pending()
{
    return CallServer(QStringLiteral("TDMLocalInterfaceRecord.Check_Pending"), [&] {
        if (auto *server = dynamic_cast<TdmServerInterfaceRecord *>(LocalAppServer()))
            return server->Check_Pending();
        return TransportValues::ToBoolean(Channel().Call(QStringLiteral("Check_Pending"), TTransportValues{}));
    });
}

void TDMLocalInterfaceRecord::Delete_Pending()
{
    CallServerOnce(QStringLiteral("TDMLocalInterfaceRecord.Delete_Pending"), [&](const QString &) {
        if (auto *server = dynamic_cast<TdmServerInterfaceRecord *>(LocalAppServer()))
            server->Delete_Pending();
        else
            Channel().Call(QStringLiteral("Delete_Pending"), TTransportValues{});
        return 0;
    });
}
