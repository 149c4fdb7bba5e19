#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/sql/TSqlTransaction.h"

#include <memory>

// The stored interface records of the agency (table Interface_Text) with
// their messages (Interface_Msg, nested "InterfaceMsg"). A record's text is
// stored zipped (entry "Text2") and enciphered with the agency key, never in
// clear; the dataset carries it as "Text".
//
// Loading one record with LockRecord holds a row lock on it, taken by the
// read itself in a transaction of its own that does not wait for other
// locks, kept until this instance's next save or its end. A second instance
// asking for the same record gets no row.
class TdmServerInterfaceRecord : public TdmServerBaseUpdateDataset
{
public:
    ~TdmServerInterfaceRecord() override;
    QString ClassName() const override { return QStringLiteral("TdmServerInterfaceRecord"); }

    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;
    // One record per load, thousands of loads in a pass.
    bool KeepsMainDataset() const override { return true; }
    void BeginApplyUpdates() override;
    void EndApplyUpdates() override;
    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override;

    // Server methods.
    // Whether the agency has records waiting for processing (kind 1).
    bool Check_Pending();
    // Deletes the agency's records waiting for processing; a failure (also
    // a record held by a workstation) is rolled back and raised.
    void Delete_Pending();

    bool LockHeld() const;
    // The session's writes from now on join the locked record's transaction:
    // the record's next save commits them with it, and a failed one among
    // them keeps the record from being removed. Nothing without a lock.
    void JoinRecordLock();

private:
    // Locks and reads the record; false, reading nothing, when another holds
    // it or it is not the agency's.
    bool LockRecord(qint64 RecNo);
    void ReadRecord(qint64 RecNo);
    void BuildRecordSQL();
    // The record's row and its messages from the keyed read's rows.
    void FillRecord(const QList<QVariantList> &Read);
    void SetRowValues(TClientDataSet &Rows, const QStringList &Fields, const QVariantList &Values);
    void EndLock();
    // Ends a save run in the lock's transaction: commits it (or rolls it
    // back) and ends the lock.
    void FinishSaveInLock(bool Commit);
    void DecipherTexts(bool OneRecord);
    void StoreText(TClientDataSet &Row);

    // The keyed read of one record with its messages, and the dataset fields
    // their columns fill, made on first use.
    QString m_recordSQL, m_messageSQL, m_claimPgSQL, m_claimFbSQL;
    QStringList m_recordFields, m_messageFields;
    // The PostgreSQL claim that also sets the connection's agency context
    // with the items it was made from.
    QString m_claimContextSQL, m_claimContextItems;
    // The key of the agency context the claim set in the lock's running
    // transaction; empty when it set none.
    QString m_lockContextKey;

    // Kept between locks and started again, so that statements prepared on
    // it never meet another transaction at its address.
    std::unique_ptr<TSqlTransaction> m_lockTrans;
    bool m_lockGrabbed = false;
    // The running save is the lock's own transaction.
    bool m_saveInLock = false;
    // The lock's transaction is the session's open one, between calls.
    bool m_joined = false;
    // This save found the joined writes rolled back.
    bool m_joinedWorkLost = false;
    TModuleQuery m_msgDelete{QStringLiteral("DeleteInterfaceMsg"), true};
};
