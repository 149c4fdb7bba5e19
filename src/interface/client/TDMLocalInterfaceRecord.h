#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QByteArray>
#include <QDateTime>

class TTextFile;

// The stored interface records on the client: one record loaded, locked and
// deciphered for processing, its messages, new records written from an
// interface file or text, and the saves that store them and end the lock.
class TDMLocalInterfaceRecord : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalInterfaceRecord", "TdmServerInterfaceRecord")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    void RunQuery() override;
    // A pass loads thousands of records one by one.
    bool KeepsMainDatasetOpen() const override { return true; }
    // The messages of the current record.
    TClientDataSet *InterfaceMsgCDS();

    // Loads, locks and deciphers record RecNo; true with its text when it
    // came back (false when another workstation holds it or it is gone).
    // RecNo -1 opens the dataset empty for new rows.
    bool LoadInterfaceRecord(qint64 RecNo, const QDateTime &Time_Stamp, QString &Interface_Text);
    // Sets the loaded record aside: stamps it and saves.
    void CancelInterfaceRecord();
    // Stores every change and ends the loaded record's lock; with nothing
    // changed nothing is sent and the lock stays.
    void SaveInterfaceRecords();
    // Removes the loaded record and stores its new messages in one save,
    // which also ends the lock and commits the writes joined to the record;
    // when the save fails nothing of it is stored and the record stays
    // loaded with its messages.
    void RemoveInterfaceRecord();
    void Log_Interface_Msg(const QString &Msg, qint32 Msg_Source, qint32 MsgType, qint32 MsgCategory,
                           const QString &RecLoc, qint64 InvoiceNo, qint64 Interface_LinkNo);
    qint64 WriteRec(qint32 IF_Type, qint32 CRS, const QString &RecLoc, qint32 IndexNo, qint64 InvoiceNo,
                    qint32 InvoiceType, qint64 Source_RecNo, qint32 ARCNo, const QString &Text,
                    const QString &AgentId, const QString &GDSSeqNo);
    // Adds the processing log as a row; the next save stores it.
    void SaveProcessingLog(const QString &Buf);

    // Interface files: the records found, all stored or none.
    int ImportFromFile(const QString &Filename);
    int ImportFromString(const QByteArray &Text);
    int InternalImportFromFile(TTextFile &InFile);

    // The session's next writes are committed with the loaded record's
    // next save, or not at all (see RemoveInterfaceRecord).
    void JoinRecordLock();
    bool Check_Pending();
    void Delete_Pending();

    bool RecordLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
    qint64 m_loadedRecNo = 0;
};
