/*
 * Applies a client's recorded changes to the database in one transaction. ApplyUpdates starts it,
 * WalkDelta visits the changed rows and their nested tables, and DoProcessUpdates hands each row
 * to the virtual InternalProcessUpdates, where a module can use ProcessDeltas and the SQL
 * builders. Inserts may be held back in the transaction, so RunHeldRows has to run before the
 * commit. The failure paths share m_rollbackInProgress, which prevents a second rollback and a
 * commit after one, and m_exceptionMsg, which carries the first error to the caller.
 * InternalDeleteRecord sends a single delete through the same path.
 */
#include "framework/server/TdmBaseDSUpdateProvider.h"
#include "database/permissions/BaseUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerSQL.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlTransaction.h"
#include <vector>

namespace {
// Ignores case, so a field AGENCY_LINKNO is matched by Agency_LinkNo in an exclude list.
bool Listed(const QStringList &List, const QString &Name)
{
    for (const QString &n : List)
        if (n.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

void TdmBaseDSUpdateProvider::UnbindQueries()
{
    TdmBaseDSProvider::UnbindQueries();
    InsertQuery.Unprepare();
    UpdateQuery.Unprepare();
    DeleteQuery.Unprepare();
}

// The base method clears the list, so RecNo is added after it. InternalDeleteRecord looks for this
// parameter to read a single row.
void TdmBaseDSUpdateProvider::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
}

void TdmBaseDSUpdateProvider::CreateQueryParams(TParams &Params)
{
    TdmBaseDSProvider::CreateQueryParams(Params);
    Params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
}

// Column list and placeholders come from one list, so they agree in number and order: fields RecNo
// and Name give "(RecNo,Name) values (:RecNo,:Name)". A field whose definition carries SQL text is
// listed by that text in both places.
void TdmBaseDSUpdateProvider::BuildInsertSQL(TClientDataSet &Dataset, const QString &TableName, QString &SQL,
                                             bool AddAgency, const QString &ExcludeFields)
{
    QString exclude = GetSyncColumns() + QLatin1Char(',') + ExcludeFields;
    // Without AddAgency the agency column is left out of the statement, as a table that has no
    // such column needs.
    if (!AddAgency)
        exclude += QStringLiteral(",AGENCY_LINKNO");
    QString columns;
    GenerateFieldList(Dataset, exclude, columns);
    QStringList values;
    for (const QString &c : ServerSQL::SplitList(columns))
        values << QLatin1Char(':') + c;
    SQL = QStringLiteral("Insert Into %1 (%2) values (%3)").arg(TableName, columns, values.join(QLatin1Char(',')));
}

// Sets the dataset's fields except the sync columns, the excluded ones, the keys and the agency.
// Key and agency belong to the where clause, so an update does not move a row to another key or
// agency. Fields RecNo, Name and Agency_LinkNo with key RecNo set Name alone.
void TdmBaseDSUpdateProvider::BuildUpdateSQL(TClientDataSet &Dataset, const QString &TableName, QString &SQL,
                                             bool AddAgency, const QString &ExcludeFields, const QString &KeyFields)
{
    const QStringList exclude = ServerSQL::SplitList(GetSyncColumns() + QLatin1Char(',') + ExcludeFields + QLatin1Char(',') +
                                                     KeyFields + QStringLiteral(",Agency_LinkNo"));
    QStringList sets;
    for (int i = 0; i < Dataset.FieldCount(); ++i) {
        TField *f = Dataset.Fields(i);
        if (f->DataType() != ftDataSet && !Listed(exclude, f->FieldName()))
            sets << QStringLiteral("%1=:%1").arg(f->FieldName());
    }
    SQL = QStringLiteral("Update %1 set %2 where %3").arg(TableName, sets.join(QStringLiteral(", ")), BuildKeyWhereSQL(KeyFields, AddAgency));
}

// The where clause comes from the same builder as the update's, so both statements find a row in
// the same way.
void TdmBaseDSUpdateProvider::BuildDeleteSQL(const QString &TableName, const QString &KeyFields, QString &SQL,
                                             bool AddAgency)
{
    SQL = QStringLiteral("Delete from %1 where %2").arg(TableName, BuildKeyWhereSQL(KeyFields, AddAgency));
}

// A null query pointer skips that statement. UpdateExcludeFields applies to the update alone: a
// column named there is written when the row is inserted and left alone by later edits. Dataset is
// read for its fields, not its rows.
void TdmBaseDSUpdateProvider::SetUpdateQueriesSQL(TClientDataSet &Dataset, TModuleQuery *Insert, TModuleQuery *Update,
                                                  TModuleQuery *Delete, const QString &TableName,
                                                  const QString &KeyFields, bool AddAgency,
                                                  const QString &ExcludeFields, const QString &UpdateExcludeFields)
{
    QString sql;
    if (Insert) {
        BuildInsertSQL(Dataset, TableName, sql, AddAgency, ExcludeFields);
        Insert->SetSQL(sql);
    }
    if (Update) {
        BuildUpdateSQL(Dataset, TableName, sql, AddAgency, ExcludeFields + QLatin1Char(',') + UpdateExcludeFields, KeyFields);
        Update->SetSQL(sql);
    }
    if (Delete) {
        BuildDeleteSQL(TableName, KeyFields, sql, AddAgency);
        Delete->SetSQL(sql);
    }
}

// The base version accepts the row and writes nothing. WalkDelta does not look at Applied
// afterwards, so an override refuses a row by throwing.
void TdmBaseDSUpdateProvider::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                     const QString &ProviderName, bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(DeltaDS);
    Q_UNUSED(ProviderName);
    Q_UNUSED(UpdateKind);
    Applied = true;
}

void TdmBaseDSUpdateProvider::BeforeApplyUpdates()
{
    StartDBTransaction(QStringLiteral("ApplyUpdates"));
    m_rollbackInProgress = false;
}

// The flag keeps a transaction that was already rolled back from being committed.
void TdmBaseDSUpdateProvider::AfterApplyUpdates()
{
    if (!m_rollbackInProgress)
        CommitDBTransaction(QStringLiteral("ApplyUpdates"));
}

// Ends an apply without saving. The flag is set before the rollback, so the AfterApplyUpdates call
// that follows does not commit, and a second call here does not roll back again.
void TdmBaseDSUpdateProvider::AbandonApplyUpdates()
{
    if (!m_rollbackInProgress) {
        m_rollbackInProgress = true;
        RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
    }
    AfterApplyUpdates();
}

void TdmBaseDSUpdateProvider::DoProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, TUpdateKind UpdateKind,
                                               bool &Applied, const QString &ProviderName)
{
    // The message and code are cleared for each row, so after a failure they belong to the row
    // that stopped the walk or to a held row that ran then.
    m_exceptionMsg.clear();
    m_exceptionSQLCode = 0;
    try {
        InternalProcessUpdates(SourceDS, DeltaDS, ProviderName, Applied, UpdateKind);
    } catch (const std::exception &e) {
        // A row held back before this one may have failed first: its message
        // is the one. An engine error ran them already.
        if (!dynamic_cast<const ESqlError *>(&e))
            RunHeldRows();
        // Reached only if no held row failed. If one did, RunHeldRows has recorded it and thrown,
        // and that exception leaves here in place of the present one.
        FailRow(e);
        throw;
    }
}

// Records the failure and rolls back. A message that is already there is kept, so the first error
// is the one reported. The error code is kept for database type 0 and is 0 for other types or for
// an error that did not come from the engine.
void TdmBaseDSUpdateProvider::FailRow(const std::exception &E)
{
    if (m_exceptionMsg.isEmpty()) {
        m_exceptionMsg = QString::fromUtf8(E.what());
        if (const auto *sql = dynamic_cast<const ESqlError *>(&E))
            m_exceptionSQLCode = DatabaseDM().DBType() == 0 ? sql->ErrorCode() : 0;
    }
    LogMessage(QStringLiteral("TdmBaseDSUpdateProvider.DoProcessUpdates Error: ") + m_exceptionMsg, 0);
    // Set before the rollback, so that if the rollback itself throws, ApplyUpdates does not try it
    // a second time.
    m_rollbackInProgress = true;
    RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
}

// Gives null when no transaction is running. Callers ask again at each step instead of keeping the
// pointer, because a rollback may have ended the transaction in between.
TSqlTransaction *TdmBaseDSUpdateProvider::ApplyTransaction()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    return dm.InTransaction() ? dm.ReadWriteTransaction() : nullptr;
}

void TdmBaseDSUpdateProvider::RunHeldRows()
{
    TSqlTransaction *t = ApplyTransaction();
    if (!t || !t->HasPendingWork())
        return;
    try {
        t->RunPendingWork();
    } catch (const std::exception &e) {
        // ApplyUpdates also calls this method after the walk, outside DoProcessUpdates, so the
        // failure has to be recorded and rolled back here.
        FailRow(e);
        throw;
    }
}

// Rows are applied in an order that suits tables referring to each other: for a deleted row its
// nested changes go first, for an inserted or edited one they go after it. Deleting a document
// together with its two lines handles both lines before the document.
void TdmBaseDSUpdateProvider::WalkDelta(TClientDataSet &Delta, const QString &ProviderName)
{
    auto nested = [&](bool) {
        for (int i = 0; i < Delta.FieldCount(); ++i) {
            TField *f = Delta.Fields(i);
            // A nested table without changes opens no dataset.
            if (f->DataType() != ftDataSet || !DatasetProcs::NestedRowsStored(Delta, i))
                continue;
            // The field name is passed on as the provider name, which lets InternalProcessUpdates
            // tell the nested tables apart. An empty name marks the top level.
            TClientDataSet *child = static_cast<TDataSetField *>(f)->NestedDataSet();
            if (child && child->Active() && child->RecordCount() > 0)
                WalkDelta(*child, f->FieldName());
        }
    };
    // An edited row comes as its old record followed by its new one, both
    // carrying the same nested changes: only the new record walks them.
    std::vector<TUpdateStatus> statuses;
    // The statuses are gathered in a pass of their own, because a row's handling can depend on the
    // status of the next one, and looking ahead would move the cursor away from the nested rows.
    for (Delta.First(); !Delta.Eof(); Delta.Next())
        statuses.push_back(Delta.UpdateStatus());
    size_t row = 0;
    for (Delta.First(); !Delta.Eof(); Delta.Next(), ++row) {
        bool applied = false;
        switch (statuses[row]) {
        case usDeleted:
            nested(true);
            DoProcessUpdates(m_sourceIsDataset ? &MainCDSQuery : nullptr, Delta, ukDelete, applied, ProviderName);
            break;
        case usInserted:
            DoProcessUpdates(m_sourceIsDataset ? &MainCDSQuery : nullptr, Delta, ukInsert, applied, ProviderName);
            nested(false);
            break;
        case usModified:
            DoProcessUpdates(m_sourceIsDataset ? &MainCDSQuery : nullptr, Delta, ukModify, applied, ProviderName);
            nested(false);
            break;
        default:
            // A row without changes of its own can still hold changed children. Followed by an
            // inserted row, or last in the delta, it walks them here. Followed by usModified it is
            // the old half of an edit, and walking it would apply the children twice.
            if (row + 1 >= statuses.size() || statuses[row + 1] != usModified)
                nested(false);
            break;
        }
    }
}

// Returns the error count, 0 or 1, since the first failure ends the apply. A delta without changes
// returns 0 before any transaction starts and leaves OwnerData alone. On success OwnerData
// receives m_providerRecNo, which starts at 0 for each apply.
int TdmBaseDSUpdateProvider::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    if (!Delta.Active() || Delta.ChangeCount() == 0)
        return 0;
    if (MainCDSQuery.FieldDefs().Count() == 0)
        CreateMainDataset();
    m_providerRecNo = 0;
    BeforeApplyUpdates();
    TKeptDelta::TUse delta(m_keptDelta, Delta);
    try {
        // The walk's inserts are held back and reach the engine together; a
        // commit or rollback of the transaction ends the holding.
        if (TSqlTransaction *t = ApplyTransaction())
            t->BeginHolding();
        WalkDelta(*delta, QString());
        // Held inserts must run inside the try and before the commit, so that an error in one of
        // them is still rolled back and reported as a failed row.
        RunHeldRows();
        if (TSqlTransaction *t = ApplyTransaction())
            t->EndHolding();
    } catch (const std::exception &) {
        // The failing row rolled back and recorded its message; the apply ends.
        if (!m_rollbackInProgress) {
            // Covers an exception raised outside the row handling, for instance while the walk
            // reads the delta, when FailRow has not run.
            m_rollbackInProgress = true;
            RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
        }
        return 1;
    }
    // The commit stands outside the try, so an error in it reaches the caller as an exception and
    // not as the result 1.
    AfterApplyUpdates();
    OwnerData = m_providerRecNo;
    return 0;
}

// Blob fields are handed on one at a time with the row's key. ProcessDeltas calls this after the
// plain update, when the row's other columns are already written.
void TdmBaseDSUpdateProvider::UpdateBlobFields(TClientDataSet &Delta, const QString &TableName, bool AddAgency,
                                               const QString &KeyFields)
{
    for (int i = 0; i < Delta.FieldCount(); ++i)
        if (IsBlobFieldType(Delta.Fields(i)->DataType()))
            UpdateBlobField(Delta, *Delta.Fields(i), AddAgency, KeyFields, TableName);
}

// Runs the one statement that fits the row's kind. If that query is null or has no SQL, the row is
// passed over without an error. The pointers come in the order Delete, Update, Insert, the reverse
// of SetUpdateQueriesSQL; they share one type, so a mix-up would still compile.
void TdmBaseDSUpdateProvider::ProcessDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind, const QString &ExceptNames,
                                            bool AddAgency, const QString &KeyFields, const QString &TableName,
                                            TModuleQuery *Delete, TModuleQuery *Update, TModuleQuery *Insert,
                                            TInsertError OnInsertError)
{
    try {
        if (UpdateKind == ukInsert && Insert && Insert->HasSQL()) {
            SetAllParamsFromFields(*Insert, Delta);
            LogQueryStart(*Insert);
            LogQueryParams(*Insert);
            ExecuteInsert(*Insert, QString(), std::move(OnInsertError));
        } else if (UpdateKind == ukModify && Update && Update->HasSQL()) {
            SetParamsFromDeltaExcept(*Update, Delta, ExceptNames);
            LogQueryStart(*Update);
            LogQueryParams(*Update);
            const qint64 rows = ExecuteQuery(*Update);
            // The count is logged but not checked, so an update that finds no row raises no error
            // here. Asking LogKeeps first saves building a text that would be dropped.
            if (LogKeeps(0))
                LogMessage(QStringLiteral("Rows Updated=%1").arg(rows), 0);
            UpdateBlobFields(Delta, TableName, AddAgency, KeyFields);
        } else if (UpdateKind == ukDelete && Delete && Delete->HasSQL()) {
            // A delete is bound from the old values, which are the ones the stored row can be
            // found by.
            SetParamsFromOldValues(*Delete, Delta);
            LogQueryStart(*Delete);
            LogQueryParams(*Delete);
            const qint64 rows = ExecuteQuery(*Delete);
            if (LogKeeps(0))
                LogMessage(QStringLiteral("Rows Deleted=%1").arg(rows), 0);
        }
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TdmBaseDSUpdateProvider.ProcessDeltas Error: ") + QString::fromUtf8(e.what()), 0);
        // Passed on so that DoProcessUpdates can record the failure and roll back.
        throw;
    }
}

// Stores a field's text in encrypted form by a separate update. It returns false without touching
// the database when the field is unchanged and Force is off, and true after one row was written.
// With IsCC the statement also writes FieldName, with the masked text.
bool TdmBaseDSUpdateProvider::UpdateEncryptedField(TClientDataSet &Delta, const QString &TableName,
                                                   const QString &FieldName, const QString &EncryptedFieldName, bool IsCC,
                                                   bool Force, bool AddAgency, const QString &KeyFields,
                                                   const QString &MaskedText)
{
    TField *field = Delta.FieldByName(FieldName);
    if (!Force && !DatasetProcs::DeltaFieldModified(*field))
        return false;
    const QString where = BuildKeyWhereSQL(KeyFields, AddAgency);
    UpdateBlobQuery.SetSQL(IsCC ? QStringLiteral("update %1 set %2=:%2, %3=:%3, CCDataMasked='N' where %4")
                                      .arg(TableName, FieldName, EncryptedFieldName, where)
                                : QStringLiteral("update %1 set %2=:%2 where %3").arg(TableName, EncryptedFieldName, where));
    // The agency value comes from the session, not from the delta. The key loop below skips that
    // name, so it cannot replace this value.
    if (AddAgency)
        UpdateBlobQuery.SetParam(QStringLiteral("AGENCY_LINKNO"), DatabaseDM().AgencyNo());
    const QVariant v = GetFieldValue(*field);
    // A null field is encrypted as an empty text; the column is not set to null directly.
    const QString text = v.isNull() ? QString() : v.toString();
    UpdateBlobQuery.SetParam(EncryptedFieldName, DatabaseDM().EncryptParam(text));
    // A mask given by the caller wins; an empty one means the mask is worked out from the text.
    if (IsCC)
        UpdateBlobQuery.SetParam(FieldName, MaskedText.isEmpty() ? DatabaseDM().MaskNo(text, IsCC) : MaskedText);
    for (const QString &k : ServerSQL::SplitList(KeyFields))
        if (k.compare(QStringLiteral("AGENCY_LINKNO"), Qt::CaseInsensitive) != 0)
            UpdateBlobQuery.SetParam(k, GetFieldValue(*Delta.FieldByName(k)));
    LogQueryStart(UpdateBlobQuery);
    LogQueryParams(UpdateBlobQuery, EncryptedFieldName);
    // Anything but exactly one row is an error, which ends the save if this runs within one.
    if (ExecuteQuery(UpdateBlobQuery) != 1)
        throw Exception(QStringLiteral("Error Updating ") + TableName + QStringLiteral(" Encrypted Fields"));
    return true;
}

void TdmBaseDSUpdateProvider::InternalDeleteRecord(qint64 RecNo)
{
    // The row goes the way of a row deleted in a save, so the module's own
    // checks and hooks run for it: the stored row as the module reads it by
    // its key, or the key alone when the module reads no such row (another
    // agency's row is never read, and is deleted as no row).
    const QString key = GetPrimaryKeyFields();
    std::unique_ptr<TClientDataSet> rows;
    try {
        // If the module's parameters have no RecNo, nothing is read, rows stays null and the
        // delete goes on with the key alone.
        TParams params = GetProviderParams();
        if (TParam *recNo = params.FindParam(QStringLiteral("RecNo"))) {
            recNo->SetAsLargeInt(RecNo);
            QVariant owner;
            rows = GetRecords(params, owner);
        }
    } catch (const EViewPermissionException &) {
        // A refused view permission ends the delete. Other read errors just lead to the row made
        // from the key.
        throw;
    } catch (const std::exception &) {
        rows.reset();
    }
    // Locate also puts the cursor on the record, and the Delete below removes the row at the
    // cursor. A packet may hold other rows as well, so finding it non-empty is not enough.
    const bool found = rows && rows->FindField(key) && rows->Locate(key, RecNo);
    if (!found) {
        auto keyOnly = std::make_unique<TClientDataSet>();
        // The structure comes from the rows that were read, else from the in-memory source, else
        // from the module's field definitions, so the module's code meets the fields it expects.
        if (rows)
            keyOnly->CopyStructure(*rows);
        else if (m_sourceIsDataset)
            keyOnly->CopyStructure(MainCDSQuery);
        else
            CreateFieldDefs(keyOnly->FieldDefs());
        keyOnly->CreateDataSet();
        TField *keyField = keyOnly->FindField(key);
        if (!keyField)
            throw Exception(QStringLiteral("Record %1 Cannot Be Deleted").arg(RecNo));
        // The row must count as an existing record. If its insert were logged, deleting it would
        // cancel the two changes, and ApplyUpdates would find nothing to do.
        keyOnly->SetLogChanges(false);
        keyOnly->Append();
        // The other fields stay null, so the module's delete code sees no more than the key in
        // this case.
        keyField->SetAsLargeInt(RecNo);
        keyOnly->Post();
        rows = std::move(keyOnly);
    }
    // The log is turned on just before the delete, which makes that delete the one change in the
    // delta.
    rows->SetLogChanges(true);
    rows->Delete();
    QVariant owner;
    // Turns the result back into an exception, using the failed row's own message if there is one.
    if (ApplyUpdates(*rows, owner) != 0)
        throw Exception(m_exceptionMsg.isEmpty() ? QStringLiteral("Record %1 Not Deleted").arg(RecNo) : m_exceptionMsg);
}
