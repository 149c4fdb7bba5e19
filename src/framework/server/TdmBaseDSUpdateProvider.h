#pragma once
#include "framework/server/TKeptDelta.h"
#include "framework/server/TdmBaseDSProvider.h"
#include <QHash>

class ESqlError;

// Provider modules that also write: an apply through the provider runs each
// delta row through the module's statements (InternalProcessUpdates, usually
// with ProcessDeltas) in one read-write transaction; the first failing row
// rolls everything back and ends the apply; the new record number goes back
// to the client in OwnerData (descendants set m_providerRecNo).
class TdmBaseDSUpdateProvider : public TdmBaseDSProvider
{
public:
    TModuleQuery InsertQuery{QStringLiteral("InsertQuery"), true};
    TModuleQuery UpdateQuery{QStringLiteral("UpdateQuery"), true};
    TModuleQuery DeleteQuery{QStringLiteral("DeleteQuery"), true};

    // The provider's apply: Delta is the client's dataset with its change
    // log. Returns the count of failed rows (0 or 1: the first failure ends
    // it; its message is GetExceptionMsg). OwnerData receives the record number.
    // A module whose rows another module writes hands the whole change set on.
    virtual int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData);
    // One delta row. ProviderName is empty for the master rows and the
    // nested field's name for rows of a nested table.
    void DoProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, TUpdateKind UpdateKind, bool &Applied,
                          const QString &ProviderName);
    // Deletes the record as a save of its row deleted would, the module's
    // checks and hooks included.
    void DeleteRecord(qint64 RecNo) { InternalDeleteRecord(RecNo); }
    qint64 ProviderRecNo() const { return m_providerRecNo; }

    void CreateParams(TParams &Params) override;
    void CreateQueryParams(TParams &Params) override;
    virtual void BuildInsertSQL(TClientDataSet &Dataset, const QString &TableName, QString &SQL, bool AddAgency,
                                const QString &ExcludeFields);
    virtual void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                        bool &Applied, TUpdateKind UpdateKind);
    virtual void BeforeApplyUpdates();
    virtual void AfterApplyUpdates();
    // The module that handed the rows on updates its record RecNo itself
    // after this apply ends, so this module's closing update of that record
    // can be left out (nothing to leave by default).
    virtual void LeaveRecordToCaller(qint64 RecNo) { Q_UNUSED(RecNo); }
    // The module that handed the rows on inserted booking BookingNo in this
    // apply with this card-paid flag ("Y"/"N"), so a payment that would set
    // the same flag has nothing to write (nothing to note by default).
    virtual void NoteBookingCardFlag(qint64 BookingNo, const QString &Flag)
    {
        Q_UNUSED(BookingNo);
        Q_UNUSED(Flag);
    }
    // The card-paid flags ("Y"/"N") that the new payments in Payments (a
    // payment level of a change set, applications nested) leave on the
    // bookings they apply to, by the booking keys the applications carry. A
    // booking also applied to by a payment saved before is left out, as is
    // everything by default.
    virtual QHash<qint64, QString> NewPaymentsCardFlags(TClientDataSet &Payments)
    {
        Q_UNUSED(Payments);
        return {};
    }
    // Ends an apply opened with BeforeApplyUpdates with its rows undone: the
    // save of the module that handed the rows on failed after them.
    void AbandonApplyUpdates();
    virtual QString GetNonInsertFields() { return VeskoFieldDefs().GetNonInsertFields(); }
    virtual QString GetNonUpdateFields() { return VeskoFieldDefs().GetNonUpdateFields(); }
    virtual void InternalDeleteRecord(qint64 RecNo);

    // Operations for descendants.
    void BuildUpdateSQL(TClientDataSet &Dataset, const QString &TableName, QString &SQL, bool AddAgency,
                        const QString &ExcludeFields, const QString &KeyFields);
    static void BuildDeleteSQL(const QString &TableName, const QString &KeyFields, QString &SQL, bool AddAgency);
    void SetUpdateQueriesSQL(TClientDataSet &Dataset, TModuleQuery *Insert, TModuleQuery *Update, TModuleQuery *Delete,
                             const QString &TableName, const QString &KeyFields, bool AddAgency,
                             const QString &ExcludeFields, const QString &UpdateExcludeFields);
    // An insert of the walk may be held back (see ExecuteInsert):
    // OnInsertError raises the caller's own message for a held row's error.
    void ProcessDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind, const QString &ExceptNames, bool AddAgency,
                       const QString &KeyFields, const QString &TableName, TModuleQuery *Delete, TModuleQuery *Update,
                       TModuleQuery *Insert, TInsertError OnInsertError = {});
    void UpdateBlobFields(TClientDataSet &Delta, const QString &TableName, bool AddAgency, const QString &KeyFields);
    bool UpdateEncryptedField(TClientDataSet &Delta, const QString &TableName, const QString &FieldName,
                              const QString &EncryptedFieldName, bool IsCC, bool Force, bool AddAgency,
                              const QString &KeyFields, const QString &MaskedText = QString());

protected:
    void UnbindQueries() override;
    bool m_rollbackInProgress = false;
    qint64 m_providerRecNo = 0;

private:
    void WalkDelta(TClientDataSet &Delta, const QString &ProviderName);
    // Records a failed row's message, logs it and rolls the apply back.
    void FailRow(const std::exception &E);
    // Runs the rows held back so far, a failing one recorded as its row.
    void RunHeldRows();
    // The transaction an apply writes in; null when none is open.
    TSqlTransaction *ApplyTransaction();
    TKeptDelta m_keptDelta;
};
