/*
 * Holds the client's working copy of a stored interface record and sends what processing decides
 * about it back to the server. LoadInterfaceRecord comes first: cancelling, logging a message and
 * joining the lock do nothing until it has brought a row, which m_loaded and m_loadedRecNo
 * remember. Messages and new rows are only posted to the dataset in memory; SaveInterfaceRecords
 * sends them together in one ApplyUpdates. Imports use the same dataset, opened empty, so they
 * replace whatever record was loaded. The calls on pending records bypass the dataset and go to
 * the server module directly.
 */
#include "interface/client/TDMLocalInterfaceRecord.h"

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/files/TextFile.h"
#include "foundation/text/AnsiCodec.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TServerModuleChannel.h"
#include "interface/client/TInterfaceFileSplitter.h"
#include "interface/server/TdmServerInterfaceRecord.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInterfaceRecord)

namespace
{
// Boolean field that marks a row for removal on the next save; RemoveInterfaceRecord sets it and
// CancelInterfaceRecord clears it.
const QString kRemoveField = QStringLiteral("Remove_Record");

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
// Moves to the row of record RecNo; mostly the cursor is on it already.
bool OnRecord(TClientDataSet &Rows, qint64 RecNo)
{
    // The shortcut needs a settled row: in an empty dataset, past the last row or during an edit
    // or insert, the key under the cursor proves nothing, so Locate decides.
    if (!Rows.IsEmpty() && !Rows.Eof() && Rows.State() == dsBrowse) {
        const TField *key = Rows.FieldByName(QStringLiteral("RecNo"));
        if (!key->IsNull() && key->AsLargeInt() == RecNo)
            return true;
    }
    return Rows.Locate(QStringLiteral("RecNo"), RecNo);
}
} // namespace

void TDMLocalInterfaceRecord::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
}

// Null when the main dataset is not open or has no nested InterfaceMsg field, so callers must test
// the result. The field type is checked before the cast, as static_cast would not notice a wrong
// one.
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
    // Cleared before the query, so that one that raises or brings no row leaves no earlier record
    // counted as loaded.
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
    // Opening for new rows with RecNo -1 ends here too: the dataset stays open, but m_loaded stays
    // false and Interface_Text is left as it was.
    if (!rows->Active() || rows->IsEmpty())
        return false;
    rows->First();
    Interface_Text = rows->FieldByName(QStringLiteral("Text"))->AsString();
    m_loadedRecNo = RecNo;
    m_loaded = true;
    return true;
}

// Works on the row under the cursor, and the save also sends messages logged so far. m_loaded
// stays true afterwards, so messages can still be logged and saved.
void TDMLocalInterfaceRecord::CancelInterfaceRecord()
{
    if (!m_loaded)
        return;
    TClientDataSet *rows = MainQueryDataset();
    rows->Edit();
    rows->FieldByName(QStringLiteral("Process_TimeStamp"))->SetAsDateTime(QDateTime::currentDateTimeUtc());
    // A removal that failed is not tried again.
    if (TField *remove = rows->FindField(kRemoveField))
        remove->Clear();
    rows->Post();
    SaveInterfaceRecords();
}

void TDMLocalInterfaceRecord::RemoveInterfaceRecord()
{
    TClientDataSet *rows = MainQueryDataset();
    // The loaded record, wherever rows added since left the cursor.
    if (!m_loaded || !rows || !rows->Active() || !OnRecord(*rows, m_loadedRecNo)) {
        // With no loaded row to remove, other posted changes are still stored.
        SaveInterfaceRecords();
        return;
    }
    // The flag is saved before anything is deleted locally. If the save raises, the lines below
    // are skipped: the row and its messages remain and m_loaded stays true, so the caller can
    // still cancel the record.
    const qint64 recNo = m_loadedRecNo;
    rows->Edit();
    rows->FieldByName(kRemoveField)->SetAsBoolean(true);
    rows->Post();
    // The row is looked up again, because the save may have moved the cursor or taken the row out
    // of the dataset.
    SaveInterfaceRecords();
    // Gone on the server already: dropped here without another save.
    if (OnRecord(*rows, recNo)) {
        rows->Delete();
        // Without this the local delete would stay in the change log and go out with the next
        // save, for a row the server no longer has.
        rows->MergeChangeLog();
    }
    m_loaded = false;
}

void TDMLocalInterfaceRecord::SaveInterfaceRecords()
{
    TClientDataSet *rows = MainQueryDataset();
    if (!rows || !rows->Active())
        return;
    ApplyUpdates(QStringLiteral("Download"));
}

// Adds a message under the current row of the main dataset; nothing is sent until the next save.
// Msg is cut to 255 characters and RecLoc to 6, and an Interface_LinkNo of -1 leaves that field
// unset.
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
    msgs->FieldByName(QStringLiteral("Time_Stamp"))->SetAsDateTime(QDateTime::currentDateTimeUtc());
    msgs->FieldByName(QStringLiteral("RecLoc"))->SetAsString(RecLoc.left(6));
    msgs->FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(InvoiceNo);
    if (Interface_LinkNo != -1)
        msgs->FieldByName(QStringLiteral("Interface_LinkNo"))->SetAsLargeInt(Interface_LinkNo);
    msgs->Post();
}

// Posts one new row and returns its key; storing it is left to a later save. It does not touch
// m_loaded or m_loadedRecNo, but the cursor ends on the new row, which is why
// RemoveInterfaceRecord searches for its record by key.
qint64 TDMLocalInterfaceRecord::WriteRec(qint32 IF_Type, qint32 CRS, const QString &RecLoc, qint32 IndexNo,
                                         qint64 InvoiceNo, qint32 InvoiceType, qint64 Source_RecNo, qint32 ARCNo,
                                         const QString &Text, const QString &AgentId, const QString &GDSSeqNo)
{
    TClientDataSet *rows = MainQueryDataset();
    // Only type 0 without a source record asks for a key from GetNewRecNo; others take a temporary
    // one. The processing log, with type 4 and source -1, gets a temporary key.
    const bool serverKey = IF_Type == 0 && Source_RecNo == 0;
    qint64 recNo = 0;
    if (rows && rows->Active()) {
        recNo = serverKey ? GetNewRecNo() : RecNoIndex();
        rows->Append();
    } else {
        // With no open dataset LoadRecord supplies both the row and its key, and the dataset
        // pointer has to be fetched again, since it may have been null before.
        recNo = LoadRecord(serverKey ? -2 : -1, QString(), false);
        rows = MainQueryDataset();
    }
    auto field = [rows](const char *Name) { return FieldByLiteral(*rows, Name); };
    field("RecNo")->SetAsLargeInt(recNo);
    field("IF_Type")->SetAsInteger(IF_Type);
    field("CRS")->SetAsInteger(CRS);
    field("Time_Stamp")->SetAsDateTime(QDateTime::currentDateTimeUtc());
    // An empty locator is stored as one blank, not as an empty text.
    field("RecLoc")->SetAsString(RecLoc.isEmpty() ? QStringLiteral(" ") : RecLoc.left(6));
    field("IndexNo")->SetAsInteger(IndexNo);
    field("InvoiceType")->SetAsInteger(InvoiceType);
    // Zero means not given for the invoice, ARC and source numbers, and leaves their fields unset.
    // A source of -1 is not zero and is stored.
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
    // Opened empty first, so that each WriteRec appends to this one dataset. The result is
    // ignored, since false is expected here, and a record loaded earlier no longer counts as
    // loaded.
    LoadInterfaceRecord(-1, QDateTime(), none);
    TCloseOnExit closer{MainQueryDataset()};
    // The whole file is split before the first row is written, so a bad header number raises with
    // nothing added. If a later step raises, closer closes the dataset and the unsaved rows go
    // with it.
    const QList<TInterfaceFileSplitter::TRecord> records = TInterfaceFileSplitter::Split(InFile);
    for (const TInterfaceFileSplitter::TRecord &r : records)
        WriteRec(1, 0, r.RecLoc, r.IndexNo, r.InvoiceNo, r.TranType, -1, r.ARCNo, r.Text, QString(), QString());
    const int count = int(records.size());
    // One save for all records; a file without any sends nothing and returns 0.
    if (count > 0)
        SaveInterfaceRecords();
    return count;
}

void TDMLocalInterfaceRecord::JoinRecordLock()
{
    // Without a loaded record there is no lock to join, and the server is not asked.
    if (!m_loaded)
        return;
    CallServer(QStringLiteral("TDMLocalInterfaceRecord.JoinRecordLock"), [&] {
        // A server module in this process is called directly; otherwise the cast gives null and
        // the same method is called by name over the channel.
        if (auto *server = dynamic_cast<TdmServerInterfaceRecord *>(LocalAppServer()))
            server->JoinRecordLock();
        else
            Channel().Call(QStringLiteral("JoinRecordLock"), TTransportValues{});
    });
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
        // The value has no meaning; the result of CallServerOnce is dropped.
        return 0;
    });
}
