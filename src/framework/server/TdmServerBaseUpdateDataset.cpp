/*
 * Turns a delta of changed rows, nested detail rows included, into insert, update and delete
 * statements built from field definitions, and runs them in one transaction. ApplyUpdates begins
 * the transaction and prepares the statements, OnUpdateData fills in generated keys, parent links
 * and defaults, and WalkDelta then sends each changed row through ProcessRecordUpdate to its
 * writer. Inserts and updates are held in m_pending and written as batches, so code that must see
 * them in the database has to call FlushPendingRows first. An error raised during the walk sets
 * m_rollbackInProgress, which EndApplyUpdates reads to choose rollback over commit. DeleteRecord
 * and ApplyUpdatesJSON build a delta themselves and join the same path.
 */
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "foundation/text/TextMemo.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TAgencySettingsPool.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerSQL.h"
#include "platform/transport/TTransportOnceCall.h"
#include "platform/sql/ESqlError.h"
#include "platform/dataset/RowStore.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include <vector>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {
bool Listed(const QStringList &List, const QString &Name)
{
    for (const QString &n : List)
        if (n.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The column name falls back to the field's own name. Parameters are named after the field in
// either case, so a renamed column changes the SQL text but not the binding.
QString ColumnOf(const TVeskoFieldDef &F) { return F.DBFieldName().isEmpty() ? F.Name : F.DBFieldName(); }

// ServerDM must point to a TdmServerBaseDataset, since the static_cast does not check it. The
// dynamic_cast then gives null for a module that cannot update, so callers treat such a list like
// one that has no module of its own.
TdmServerBaseUpdateDataset *ModuleOf(const TVeskoFieldDefs &Defs)
{
    return Defs.ServerDM ? dynamic_cast<TdmServerBaseUpdateDataset *>(static_cast<TdmServerBaseDataset *>(Defs.ServerDM))
                         : nullptr;
}

// Whether the current row holds nested rows, read from its cell: opening the
// nested dataset of a row that has none first gives it an empty table.
bool HasNestedRows(const TClientDataSet &Ds, const TField &Field)
{
    // A cell that holds anything other than a row store, or holds a null store, counts as having
    // no nested rows.
    const QVariant cell = Ds.GetFieldData(Field.Index());
    if (cell.metaType() != QMetaType::fromType<TRowStorePtr>())
        return false;
    const TRowStorePtr store = cell.value<TRowStorePtr>();
    return store && store->RowCount() > 0;
}

// Goes depth first: Work gets a child list before the lists nested inside it. The list passed in
// is not itself handed to Work, so callers deal with the top list separately.
void ForEachChildList(TVeskoFieldDefs &Defs, const std::function<void(TVeskoFieldDefs &)> &Work)
{
    for (int i = 0; i < Defs.Count(); ++i)
        if (TVeskoFieldDefs *child = Defs.Items(i)->ChildDefs()) {
            Work(*child);
            ForEachChildList(*child, Work);
        }
}
}

// A module may insert, update and delete unless its definitions say otherwise. PrepareListQueries
// and ProcessDeltasFromFieldDefs both consult these flags, the first to build a statement and the
// second to run it.
TdmServerBaseUpdateDataset::TdmServerBaseUpdateDataset()
{
    VeskoFieldDefs().Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
}

TdmServerBaseUpdateDataset::~TdmServerBaseUpdateDataset()
{
    InsertQuery.Unprepare();
    UpdateQuery.Unprepare();
    DeleteQuery.Unprepare();
    m_childQueries.clear();
}

void TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    // An empty flag set is taken as "not stated" and becomes all three. Definitions that state at
    // least one flag keep exactly what they state.
    if (FieldDefs.Flags.Empty())
        FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
}

void TdmServerBaseUpdateDataset::UnbindQueries()
{
    TdmServerBaseDataset::UnbindQueries();
    InsertQuery.Unprepare();
    UpdateQuery.Unprepare();
    DeleteQuery.Unprepare();
    // These are the queries QueriesOf made for nested lists without a module of their own. A list
    // served by another module uses that module's queries, which are not reached from here.
    for (auto &[defs, q] : m_childQueries)
        for (TModuleQuery *m : {q.Insert.get(), q.Update.get(), q.Delete.get()})
            if (m)
                m->Unprepare();
}

void TdmServerBaseUpdateDataset::AddUniqueKeyMessage(const QString &ConstraintName, const QString &Text)
{
    // Stored in upper case because UserMessageOf upper-cases the name it finds in the engine's
    // message. Adding the same constraint again, in whatever case, replaces the earlier text.
    m_uniqueKeyMessages.insert(ConstraintName.toUpper(), Text);
}

// Gives the registered text for a broken unique constraint, and the engine's own message for other
// errors or unregistered constraints. For example, a message containing "uq_code" is looked up as
// UQ_CODE.
QString TdmServerBaseUpdateDataset::UserMessageOf(const ESqlError &E) const
{
    if (E.Kind() == TSqlErrorKind::UniqueViolation) {
        // Both engines name the broken constraint in double quotes.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        // A message may quote several names, such as a table as well as the constraint, so each is
        // tried in turn and the first one with a registered text wins.
        auto it = quoted.globalMatch(E.Message());
        while (it.hasNext()) {
            const QString name = it.next().captured(1).toUpper();
            const auto m = m_uniqueKeyMessages.constFind(name);
            if (m != m_uniqueKeyMessages.constEnd())
                return *m;
        }
    }
    return E.Message();
}

void TdmServerBaseUpdateDataset::HandleUpdateError(const QString &Msg, const QString &Action, qint64 SQLCode)
{
    // The first error of an apply is kept, because later ones are often just its consequences.
    // Later errors are still logged, and they still set the rollback flag.
    if (m_exceptionMsg.isEmpty()) {
        m_exceptionMsg = Msg;
        m_exceptionSQLCode = SQLCode;
    }
    LogMessage(ClassName() + QLatin1Char('.') + Action + QStringLiteral(": ") + Msg, 2);
    m_rollbackInProgress = true;
}

// Finds the three queries that serve a list: this module's own for its top list, the other
// module's for a list that belongs to one, and otherwise a set owned here and made on first use.
// That set is keyed by the address of the definitions, so the same list gets the same queries on
// each call.
TdmServerBaseUpdateDataset::TListQueries TdmServerBaseUpdateDataset::QueriesOf(TVeskoFieldDefs &FieldDefs)
{
    if (&FieldDefs == &VeskoFieldDefs())
        return {&InsertQuery, &UpdateQuery, &DeleteQuery};
    if (TdmServerBaseUpdateDataset *other = ModuleOf(FieldDefs); other && other != this)
        return {&other->InsertQuery, &other->UpdateQuery, &other->DeleteQuery};
    TOwnedQueries &q = m_childQueries[&FieldDefs];
    if (!q.Insert) {
        const QString n = FieldDefs.Name();
        q.Insert = std::make_unique<TModuleQuery>(n + QStringLiteral("InsertQuery"), true);
        q.Update = std::make_unique<TModuleQuery>(n + QStringLiteral("UpdateQuery"), true);
        q.Delete = std::make_unique<TModuleQuery>(n + QStringLiteral("DeleteQuery"), true);
    }
    return {q.Insert.get(), q.Update.get(), q.Delete.get()};
}

// Looks only at the top list and the fields directly in it; deeper lists are not searched. An
// empty name means the top list, and an unknown name or a field without child definitions raises.
TVeskoFieldDefs &TdmServerBaseUpdateDataset::DefsOfDataset(const QString &DatasetName)
{
    if (DatasetName.isEmpty() || DatasetName.compare(VeskoFieldDefs().Name(), Qt::CaseInsensitive) == 0)
        return VeskoFieldDefs();
    TVeskoFieldDef *f = VeskoFieldDefs().FindField(DatasetName);
    if (!f || !f->ChildDefs())
        throw Exception(ClassName() + QStringLiteral(": Child Dataset Not Found, ") + DatasetName);
    return *f->ChildDefs();
}

// FieldDefs, when given, decides the list and DatasetName is ignored. For a table T with field
// Code and field Title stored in column FULL_TITLE, the text becomes "Insert Into T
// (Code,FULL_TITLE) values (:Code,:Title)". Nested datasets, non-insert fields and tffNoSelect
// fields are left out.
void TdmServerBaseUpdateDataset::BuildInsertSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs,
                                                             QString &SQL)
{
    const TVeskoFieldDefs &defs = FieldDefs ? *FieldDefs : DefsOfDataset(DatasetName);
    const QStringList nonInsert = ServerSQL::SplitList(defs.GetNonInsertFields());
    QStringList columns, values;
    for (int i = 0; i < defs.Count(); ++i) {
        const TVeskoFieldDef &f = *defs.Items(i);
        if (f.DataType == ftDataSet || Listed(nonInsert, f.Name) || f.Flags.Contains(tffNoSelect))
            continue;
        columns << ColumnOf(f);
        values << QLatin1Char(':') + f.Name;
    }
    SQL = QStringLiteral("Insert Into %1 (%2) values (%3)")
              .arg(defs.TableName, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

// With a Delta, only the fields modified in its current row are set, so the text fits that row
// alone. Without one, every updatable column is set, and the same text then serves all rows, which
// is what PrepareListQueries needs to keep it between applies and to batch rows.
void TdmServerBaseUpdateDataset::BuildUpdateSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs,
                                                             QString &SQL, TDataSet *Delta)
{
    const TVeskoFieldDefs &defs = FieldDefs ? *FieldDefs : DefsOfDataset(DatasetName);
    const QStringList nonUpdate = ServerSQL::SplitList(defs.GetNonUpdateFields());
    QStringList sets;
    for (int i = 0; i < defs.Count(); ++i) {
        const TVeskoFieldDef &f = *defs.Items(i);
        if (f.DataType == ftDataSet || Listed(nonUpdate, f.Name) || f.Flags.Contains(tffNoSelect))
            continue;
        if (Delta) {
            TField *df = Delta->FindField(f.Name);
            if (!df || !DatasetProcs::DeltaFieldModified(*df))
                continue;
        }
        sets << QStringLiteral("%1=:%2").arg(ColumnOf(f), f.Name);
    }
    // A where text given by the definitions replaces the key condition completely, and
    // UpdateAppendWhereSQL is then not added. The append text only extends the condition built
    // from the primary key.
    QString where = defs.UpdateWhereSQL;
    if (where.isEmpty()) {
        const QString keys = defs.GetPrimaryKeyFields();
        if (keys.isEmpty())
            throw Exception(ClassName() + QStringLiteral(".BuildUpdateSQLFromFieldDefs error: No PK fields defined for ") +
                            defs.Name());
        where = BuildKeyWhereSQL(keys, true) + defs.UpdateAppendWhereSQL;
    }
    SQL = QStringLiteral("Update %1 set %2 where %3").arg(defs.TableName, sets.join(QStringLiteral(", ")), where);
}

// The where part comes from the primary key alone. A list without key fields is refused, because
// nothing else here would limit the statement to one row.
void TdmServerBaseUpdateDataset::BuildDeleteSQLFromFieldDefs(const QString &DatasetName, const TVeskoFieldDefs *FieldDefs,
                                                             QString &SQL)
{
    const TVeskoFieldDefs &defs = FieldDefs ? *FieldDefs : DefsOfDataset(DatasetName);
    const QString keys = defs.GetPrimaryKeyFields();
    if (keys.isEmpty())
        throw Exception(ClassName() + QStringLiteral(".BuildDeleteSQLFromFieldDefs error: No PK fields defined"));
    SQL = QStringLiteral("Delete from %1 where %2").arg(defs.TableName, BuildKeyWhereSQL(keys, true));
}

// Tells whether stored SQL still fits the definitions by comparing the values copied by Take. The
// comparison matters because m_builtSQL is keyed by address: a new list may be created where a
// destroyed one stood, and its address alone would match. The size is compared first, which keeps
// the index into Items within range in the loop.
bool TdmServerBaseUpdateDataset::TBuiltSQL::MadeFrom(const TVeskoFieldDefs &Defs) const
{
    if (Items.size() != size_t(Defs.Count()) || Flags != Defs.Flags || TableName != Defs.TableName ||
        UpdateWhereSQL != Defs.UpdateWhereSQL || UpdateAppendWhereSQL != Defs.UpdateAppendWhereSQL)
        return false;
    for (int i = 0; i < Defs.Count(); ++i) {
        const TVeskoFieldDef &f = *Defs.Items(i);
        const TItem &item = Items[size_t(i)];
        if (item.DataType != f.DataType || item.Flags != f.Flags || item.Name != f.Name ||
            item.DBFieldName != f.DBFieldName())
            return false;
    }
    return true;
}

// Copies values rather than keeping a pointer, so a later change to the definitions shows up as a
// difference in MadeFrom. A property that starts to influence the built SQL must be added both
// here and there, or old text would go on being used.
void TdmServerBaseUpdateDataset::TBuiltSQL::Take(const TVeskoFieldDefs &Defs)
{
    TableName = Defs.TableName;
    UpdateWhereSQL = Defs.UpdateWhereSQL;
    UpdateAppendWhereSQL = Defs.UpdateAppendWhereSQL;
    Flags = Defs.Flags;
    Items.clear();
    Items.reserve(size_t(Defs.Count()));
    for (int i = 0; i < Defs.Count(); ++i) {
        const TVeskoFieldDef &f = *Defs.Items(i);
        Items.push_back({f.Name, f.DBFieldName(), f.DataType, f.Flags});
    }
}

void TdmServerBaseUpdateDataset::PrepareListQueries(TVeskoFieldDefs &FieldDefs)
{
    // A list with its own handler prepares its queries entirely by itself; nothing is built or
    // remembered for it here.
    if (FieldDefs.OnPrepareQueries) {
        FieldDefs.OnPrepareQueries();
        return;
    }
    const TListQueries q = QueriesOf(FieldDefs);
    // Every apply prepares the statements: made again only when the
    // definitions they come from have changed.
    auto built = m_builtSQL.find(&FieldDefs);
    // On a match the text is still handed to the queries again, so any other text set on them
    // since the last apply is replaced. Operations that the flags exclude leave their query
    // untouched.
    if (built != m_builtSQL.end() && built->second.MadeFrom(FieldDefs)) {
        if (FieldDefs.Flags.Contains(tdfInsert))
            q.Insert->SetSQL(built->second.Insert);
        if (FieldDefs.Flags.Contains(tdfUpdate))
            q.Update->SetSQL(built->second.Update);
        if (FieldDefs.Flags.Contains(tdfDelete))
            q.Delete->SetSQL(built->second.Delete);
        return;
    }
    TBuiltSQL made;
    if (FieldDefs.Flags.Contains(tdfInsert)) {
        BuildInsertSQLFromFieldDefs(QString(), &FieldDefs, made.Insert);
        q.Insert->SetSQL(made.Insert);
    }
    if (FieldDefs.Flags.Contains(tdfUpdate)) {
        BuildUpdateSQLFromFieldDefs(QString(), &FieldDefs, made.Update, nullptr);
        q.Update->SetSQL(made.Update);
    }
    if (FieldDefs.Flags.Contains(tdfDelete)) {
        BuildDeleteSQLFromFieldDefs(QString(), &FieldDefs, made.Delete);
        q.Delete->SetSQL(made.Delete);
    }
    // Taken after the three builds, so a build that raises leaves no entry behind and the next
    // apply tries again.
    made.Take(FieldDefs);
    // Lists replaced over a module's life leave their entries behind: a few only.
    if (built == m_builtSQL.end() && m_builtSQL.size() >= 64)
        m_builtSQL.clear();
    // The entry is looked up anew instead of through the earlier iterator, which is no longer
    // valid if the map has just been cleared.
    m_builtSQL[&FieldDefs] = std::move(made);
}

// Definitions are created on first need, so this also works when no caller has done it yet. The
// top list is prepared first and then the nested ones at all depths.
void TdmServerBaseUpdateDataset::PrepareUpdateQueries()
{
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    PrepareListQueries(VeskoFieldDefs());
    ForEachChildList(VeskoFieldDefs(), [this](TVeskoFieldDefs &child) { PrepareListQueries(child); });
}

// Visits the modules behind nested lists, not the lists themselves. A module that serves two lists
// is visited twice, so work passed in here must bear repetition.
void TdmServerBaseUpdateDataset::ForEachChildModule(const std::function<void(TdmServerBaseUpdateDataset &)> &Work)
{
    ForEachChildList(VeskoFieldDefs(), [&](TVeskoFieldDefs &child) {
        if (TdmServerBaseUpdateDataset *m = ModuleOf(child); m && m != this)
            Work(*m);
    });
}

// Opens the transaction and gets the queries and child modules ready. m_providerRecNo must be zero
// again before OnUpdateData runs, because UpdateDataLevel stores a key there only while it is
// zero.
void TdmServerBaseUpdateDataset::BeginApplyUpdates()
{
    m_exceptionMsg.clear();
    m_exceptionSQLCode = 0;
    StartDBTransaction(QStringLiteral("ApplyUpdates"));
    m_rollbackInProgress = false;
    try {
        PrepareUpdateQueries();
        // A child module without a database module borrows this one's, while one that already has
        // its own keeps it. Its before-hook runs inside the transaction just opened, and an error
        // there ends the apply.
        ForEachChildModule([this](TdmServerBaseUpdateDataset &m) {
            if (!m.HasDatabaseDM())
                m.SetDatabaseDM(&DatabaseDM());
            m.DoBeforeApplyUpdates();
        });
    } catch (...) {
        // The rollback is done here because callers reach EndApplyUpdates only after this method
        // has returned normally.
        RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
        throw;
    }
    m_providerRecNo = 0;
}

// Ends the transaction one way or the other, depending on m_rollbackInProgress. Child modules are
// told the outcome first and run their after-hooks while the transaction is still open.
void TdmServerBaseUpdateDataset::EndApplyUpdates()
{
    ForEachChildModule([this](TdmServerBaseUpdateDataset &m) {
        m.SetRollbackInProgress(m_rollbackInProgress);
        m.DoAfterApplyUpdates();
    });
    if (m_rollbackInProgress) {
        RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
    } else {
        CommitDBTransaction(QStringLiteral("ApplyUpdates"));
        // The refresh comes after the commit, so whatever reloads the cached data can read the new
        // rows; after a rollback nothing has changed and it is skipped.
        if (!CachedDatasetName.isEmpty())
            CachePool().ForceAgencyCachedDataRefresh(DatabaseDM().AgencySettingsTag(), CachedDatasetName);
    }
}

// Returns the first non-zero key met among the top-level rows, or 0 when there is nothing to
// apply, in which case no transaction is opened. Keys and defaults are written into Delta itself,
// so the caller's dataset is altered by the call.
qint64 TdmServerBaseUpdateDataset::ApplyUpdates(TClientDataSet &Delta)
{
    if (!Delta.Active() || Delta.ChangeCount() == 0)
        return 0;
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    BeginApplyUpdates();
    try {
        OnUpdateData(Delta);
    } catch (...) {
        EndApplyUpdates();
        throw;
    }
    RunUpdateStep(QStringLiteral("ApplyUpdates"), [&] {
        // The changes are taken after OnUpdateData has run, so they already carry the generated
        // keys and links that the statements bind.
        TKeptDelta::TUse changes(m_keptDelta, Delta);
        // outer is true when no enclosing apply of this module is holding rows. Setting m_holdRows
        // to !outer afterwards therefore restores the earlier value: false after an outermost
        // call, true after an inner one.
        const bool outer = !m_holdRows;
        m_holdRows = true;
        try {
            WalkDelta(*changes, VeskoFieldDefs());
            // The last, partly filled batch must go out inside this step. A row refused here is
            // then handled like any other failure, before the commit is reached.
            FlushPendingRows();
        } catch (...) {
            // Rows still held belong to a save that has failed. Left in place, they would be
            // written by the next flush or by the transaction's pending work.
            DropPendingRows();
            m_holdRows = !outer;
            throw;
        }
        m_holdRows = !outer;
    });
    return m_providerRecNo;
}

// Runs Work between a BeginApplyUpdates made by the caller and the EndApplyUpdates made here. On
// an error the rollback flag is set before EndApplyUpdates, since that flag is what turns the
// commit into a rollback.
void TdmServerBaseUpdateDataset::RunUpdateStep(const QString &Action, const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const ESqlError &e) {
        // SQL errors are caught ahead of the general handler because they are translated: the
        // caller gets a plain Exception with the first recorded message. Other errors are passed
        // on unchanged.
        HandleUpdateError(UserMessageOf(e), Action, e.ErrorCode());
        EndApplyUpdates();
        throw Exception(m_exceptionMsg);
    } catch (const std::exception &e) {
        HandleUpdateError(QString::fromUtf8(e.what()), Action);
        EndApplyUpdates();
        throw;
    }
    EndApplyUpdates();
}

// Writes one level of the delta and, after each row that is not deleted, the nested rows below it.
// A parent's insert is therefore issued before its children's. Nested rows of a deleted row are
// not walked.
void TdmServerBaseUpdateDataset::WalkDelta(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs)
{
    const QString name = FieldDefs.Name().toUpper();
    // Deletes first, so a key freed by a delete can be used by an insert.
    for (Delta.First(); !Delta.Eof(); Delta.Next()) {
        if (Delta.UpdateStatus() == usDeleted) {
            bool applied = false;
            ProcessRecordUpdate(Delta, ukDelete, applied, name);
        }
    }
    // An edited row comes as its old record followed by its new one, both
    // carrying the same nested changes: only the new record walks them.
    std::vector<TUpdateStatus> statuses;
    // The statuses are gathered first because the next loop must know what follows the current
    // row, and reading that from the dataset would mean moving its cursor. With unmodified,
    // modified, inserted, row 0 is skipped as the old half of an edit, row 1 is updated and row 2
    // is inserted.
    for (Delta.First(); !Delta.Eof(); Delta.Next())
        statuses.push_back(Delta.UpdateStatus());
    size_t row = 0;
    for (Delta.First(); !Delta.Eof(); Delta.Next(), ++row) {
        const TUpdateStatus status = statuses[row];
        if (status == usDeleted)
            continue;
        bool applied = false;
        // An unmodified row that no modified row follows is not written, but it does go on to the
        // loop below. That is how a save that touched only the detail rows of a parent gets them
        // written.
        if (status == usModified)
            ProcessRecordUpdate(Delta, ukModify, applied, name);
        else if (status == usInserted)
            ProcessRecordUpdate(Delta, ukInsert, applied, name);
        else if (row + 1 < statuses.size() && statuses[row + 1] == usModified)
            continue;
        for (int i = 0; i < Delta.FieldCount(); ++i) {
            TField *f = Delta.Fields(i);
            if (f->DataType() != ftDataSet)
                continue;
            if (!HasNestedRows(Delta, *f))
                continue;
            const TVeskoFieldDef *def = FieldDefs.FindField(f->FieldName());
            TClientDataSet *nested = static_cast<TDataSetField *>(f)->NestedDataSet();
            if (def && def->ChildDefs() && nested && nested->Active() && nested->RecordCount() > 0)
                WalkDelta(*nested, *def->ChildDefs());
        }
    }
}

// Chooses the definitions by name and runs their hooks around the write. OnProcessUpdates takes
// the place of the standard writer, while the before and after hooks run in addition to whichever
// is used.
void TdmServerBaseUpdateDataset::ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                                                     const QString &DatasetName)
{
    TVeskoFieldDefs *defs = &VeskoFieldDefs();
    if (!DatasetName.isEmpty() && DatasetName.compare(VeskoFieldDefs().Name(), Qt::CaseInsensitive) != 0) {
        defs = nullptr;
        // The first list with this name wins, in depth-first order, so the names of nested lists
        // must be distinct. If none matches, DefsOfDataset raises unless it can resolve the name
        // itself.
        ForEachChildList(VeskoFieldDefs(), [&](TVeskoFieldDefs &child) {
            if (!defs && child.Name().compare(DatasetName, Qt::CaseInsensitive) == 0)
                defs = &child;
        });
        if (!defs)
            defs = &DefsOfDataset(DatasetName);
    }
    Applied = false;
    if (defs->OnBeforeProcessUpdates)
        defs->OnBeforeProcessUpdates(Delta, UpdateKind, *defs, Applied);
    if (defs->OnProcessUpdates)
        defs->OnProcessUpdates(Delta, UpdateKind, *defs, Applied);
    else
        ProcessDeltasFromFieldDefs(Delta, UpdateKind, *defs);
    if (defs->OnAfterProcessUpdates) {
        // The event sees the row written, as without batches.
        FlushPendingRows();
        defs->OnAfterProcessUpdates(Delta, UpdateKind, *defs, Applied);
    }
}

// A change whose operation is not among the list's flags is passed over without an error.
// m_processDepth tells FlushPendingRows that errors are logged here, so it must be lowered on the
// error path as well.
void TdmServerBaseUpdateDataset::ProcessDeltasFromFieldDefs(TClientDataSet &Delta, TUpdateKind UpdateKind,
                                                            TVeskoFieldDefs &FieldDefs)
{
    ++m_processDepth;
    try {
        if (UpdateKind == ukInsert && FieldDefs.Flags.Contains(tdfInsert))
            InsertRecordFromFieldDefs(Delta, FieldDefs);
        else if (UpdateKind == ukModify && FieldDefs.Flags.Contains(tdfUpdate))
            UpdateRecordFromFieldDefs(Delta, FieldDefs, QString());
        else if (UpdateKind == ukDelete && FieldDefs.Flags.Contains(tdfDelete))
            DeleteRecordFromFieldDefs(Delta, FieldDefs);
    } catch (const std::exception &e) {
        --m_processDepth;
        LogMessage(ClassName() + QStringLiteral(".ProcessDeltasFromFieldDefs Error: ") + QString::fromUtf8(e.what()), 2);
        throw;
    }
    --m_processDepth;
}

// Fills the parameters from the row, applies defaults and then holds or runs the insert. A run
// must affect exactly one row; for a held row that check is made in FlushPendingRows.
void TdmServerBaseUpdateDataset::InsertRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs)
{
    TModuleQuery &q = *QueriesOf(FieldDefs).Insert;
    if (!q.HasSQL())
        throw Exception(QStringLiteral("Insert Query Not Defined for ") + FieldDefs.Name());
    SetAllParamsFromFields(q, Delta);
    for (int i = 0; i < FieldDefs.Count(); ++i) {
        const TVeskoFieldDef &f = *FieldDefs.Items(i);
        // Two kinds of default apply here. With tffDefault the value replaces whatever the row
        // holds, and without it the value only fills a null. tffCustom fields and fields the
        // statement does not bind are left alone.
        if (f.DefaultValue.isEmpty() || f.Flags.Contains(tffCustom) || !q.HasParam(f.Name))
            continue;
        if (f.Flags.Contains(tffDefault) || q.Param(f.Name).isNull())
            q.SetParam(f.Name, f.DefaultValue);
    }
    if (HoldRow(q, true, FieldDefs.TableName))
        return;
    LogQueryStart(q);
    LogQueryParams(q);
    if (ExecuteQuery(q) != 1)
        throw Exception(QStringLiteral("Error Inserting ") + FieldDefs.TableName);
}

// ExceptNames lists fields whose parameters are left out when the row's values are set; the
// standard path passes none. As with an insert, a held row has its row count checked when the
// batch is flushed.
void TdmServerBaseUpdateDataset::UpdateRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs,
                                                           const QString &ExceptNames)
{
    TModuleQuery &q = *QueriesOf(FieldDefs).Update;
    if (!q.HasSQL())
        throw Exception(QStringLiteral("Update Query Not Defined for ") + FieldDefs.Name());
    SetParamsFromDeltaExcept(q, Delta, ExceptNames);
    if (HoldRow(q, false, FieldDefs.TableName))
        return;
    LogQueryStart(q);
    LogQueryParams(q);
    // No row or several rows: changed or deleted by someone else, or another agency's.
    if (ExecuteQuery(q) != 1)
        throw Exception(QStringLiteral("Error Updating ") + FieldDefs.TableName);
}

void TdmServerBaseUpdateDataset::DeleteRecordFromFieldDefs(TClientDataSet &Delta, TVeskoFieldDefs &FieldDefs)
{
    TModuleQuery &q = *QueriesOf(FieldDefs).Delete;
    if (!q.HasSQL())
        throw Exception(QStringLiteral("Delete Query Not Defined for ") + FieldDefs.Name());
    // The parameters take the old values, so the where condition matches the key as it is stored
    // in the database.
    SetParamsFromOldValues(q, Delta);
    ExecuteDeleteQuery(q);
}

// Returns true when the row has been taken into the batch and false when the caller must run the
// query itself. A batch holds rows of one query, one operation and one transaction, and a change
// in any of these flushes it first. An order, its three lines and a second order thus go out as
// batches of one, three and one, keeping parents ahead of their children.
bool TdmServerBaseUpdateDataset::HoldRow(TModuleQuery &Query, bool Insert, const QString &TableName)
{
    if (!m_holdRows || !BatchRows)
        return false;
    TSqlTransaction &t = QueryTransaction(Query);
    if (m_pending.Query && (m_pending.Query != &Query || m_pending.Insert != Insert || m_pending.Transaction != &t))
        FlushPendingRows();
    if (!m_pending.Query) {
        // Another module's rows of the same transaction go first.
        t.RunPendingWork();
        // The text is logged once for the batch, each row's values as before.
        LogQueryStart(Query);
        m_pending.Query = &Query;
        m_pending.Transaction = &t;
        m_pending.Insert = Insert;
        m_pending.TableName = TableName;
        // Lets the transaction have the held rows written when its pending work is run. Another
        // module starting a batch on the same transaction does exactly that above, which keeps the
        // order of writes across modules.
        t.SetPendingWork([this] { FlushPendingRows(); });
    }
    // The values are copied out now because the same query object is filled again for the next
    // row.
    QVariantList row;
    row.reserve(Query.ParamNames().size());
    for (int i = 0; i < Query.ParamNames().size(); ++i)
        row << Query.ValueAt(i);
    LogQueryParams(Query, row);
    m_pending.Rows << std::move(row);
    // Bounded, so a large save holds little memory.
    constexpr int kMaxPendingRows = 2000;
    // With 4500 inserts in a row and no other reason to flush, the batches are 2000, 2000 and 500;
    // the last one is sent by the flush at the end of ApplyUpdates.
    if (m_pending.Rows.size() >= kMaxPendingRows)
        FlushPendingRows();
    return true;
}

// Forgets the held rows without writing them. The transaction's callback is removed as well while
// it is active, since the callback would otherwise still lead back to this module.
void TdmServerBaseUpdateDataset::DropPendingRows()
{
    if (m_pending.Transaction && m_pending.Transaction->IsActive())
        m_pending.Transaction->DropPendingWork();
    m_pending = TPendingRows();
}

void TdmServerBaseUpdateDataset::FlushPendingRows()
{
    if (!m_pending.Query)
        return;
    // The batch is moved out and the callback removed before anything runs on the transaction. If
    // the checks or the batch caused pending work to run, it would otherwise re-enter this method
    // with the same rows.
    TPendingRows p = std::move(m_pending);
    m_pending = TPendingRows();
    p.Transaction->DropPendingWork();
    TModuleQuery &q = *p.Query;
    // Held rows skipped the check of ExecuteQuery; the look-ups run before
    // the batch, so one row's refusal writes none of them.
    RequireAgencyLinks(q, *p.Transaction, &p.Rows);
    // The query keeps the values of the last row, as after running row by
    // row: binding and running the batch leave them as they are, and only
    // a failing row, which raises, sets its own.
    TSqlStatement &st = q.Bind(*p.Transaction);
    // The statement's parameter order is the query's; mapped by name all the same.
    QList<QVariantList> rows;
    const QStringList &names = q.ParamNames();
    if (st.ParamNames().size() == names.size()) {
        // at[i] is the place in the query's list of the statement's parameter i. With query names
        // A, B and statement names B, A it becomes 1, 0, and a row (a, b) is sent as (b, a). A
        // name the query does not know is bound as null. When both orders agree the rows are moved
        // across without copying.
        QList<int> at;
        bool same = true;
        for (int i = 0; i < names.size(); ++i) {
            at << names.indexOf(st.ParamNames()[i].toUpper());
            same = same && at.back() == i;
        }
        if (same) {
            rows = std::move(p.Rows);
        } else {
            for (const QVariantList &r : p.Rows) {
                QVariantList v;
                for (int j : at)
                    v << (j >= 0 ? r.value(j) : QVariant());
                rows << v;
            }
        }
    } else {
        rows = std::move(p.Rows);
    }
    auto fail = [&](int Row, const std::function<void()> &Raise) {
        // The failing row's values, so the message names its field.
        for (int i = 0; i < names.size(); ++i)
            q.SetParam(names[i], rows.value(Row).value(i));
        try {
            Raise();
        } catch (const std::exception &e) {
            // Inside ProcessDeltasFromFieldDefs its own handler logs the error, so logging here
            // too would write it twice. At depth 0 the flush came from elsewhere, such as the end
            // of ApplyUpdates, and this is the place that logs it.
            if (m_processDepth == 0)
                LogMessage(ClassName() + QStringLiteral(".ProcessDeltasFromFieldDefs Error: ") + QString::fromUtf8(e.what()),
                           2);
            throw;
        }
    };
    QList<qint64> counts;
    try {
        counts = st.ExecuteBatch(rows);
    } catch (const ESqlError &e) {
        // When the engine does not say which row failed, the first row's values are used for the
        // message.
        const int row = e.BatchRow() >= 0 ? e.BatchRow() : 0;
        fail(row, [&] {
            // The batch error is rebuilt around the failing row's message, keeping its kind and
            // codes. RunUpdateStep can then translate it by constraint just like the error of a
            // single statement. The check for a too-long value comes first, as it may raise a more
            // specific error.
            ESqlError single(e.RowMessage(), e.Kind(), e.ErrorCode(), e.SqlState(), e.AllCodes());
            single.SetEngineText(e.EngineText());
            RaiseIfValueTooLong(q, single);
            SqlErrors::Raise(single.Message(), single.Kind(), single.ErrorCode(), single.SqlState(), single.AllCodes());
        });
    }
    // This is the same rule as for single rows: a count of zero or of several is an error. The
    // batch has run by then, so undoing its rows depends on the rollback that follows the
    // exception.
    for (int i = 0; i < counts.size(); ++i)
        if (counts[i] != 1)
            fail(i, [&] {
                throw Exception((p.Insert ? QStringLiteral("Error Inserting ") : QStringLiteral("Error Updating ")) +
                                p.TableName);
            });
}

// Unlike inserts and updates, a delete that matches no row does not raise here. The count is
// logged and returned for callers that care.
qint64 TdmServerBaseUpdateDataset::ExecuteDeleteQuery(TModuleQuery &Query)
{
    LogQueryStart(Query);
    LogQueryParams(Query);
    const qint64 rows = ExecuteQuery(Query);
    LogMessage(QStringLiteral("Rows Deleted=%1").arg(rows), 0);
    return rows;
}

// Looks the field up by name and insists that it is auto-assigned and has a generator; otherwise
// it raises. UpdateDataLevel comes this way when it cannot use the field position it found in
// advance.
qint64 TdmServerBaseUpdateDataset::AssignGeneratorValue(TClientDataSet &Delta, const QString &FieldName,
                                                        TVeskoFieldDefs &FieldDefs)
{
    TVeskoFieldDef *def = nullptr;
    for (int i = 0; i < FieldDefs.Count() && !def; ++i)
        if (FieldDefs.Items(i)->Name.compare(FieldName, Qt::CaseInsensitive) == 0)
            def = FieldDefs.Items(i);
    if (!def || !def->Flags.Contains(tffAutoAssign) || def->GeneratorName().isEmpty())
        throw Exception(QStringLiteral("Error Message"));
    return AssignGeneratorValue(Delta, *def, *Delta.FieldByName(FieldName), FieldDefs);
}

// A new row whose key is null, zero or negative gets the next generated one. A new row that brings
// a positive key keeps it after RequireDrawnKey has accepted it, and an existing row simply
// reports its key. For example, a row inserted with key -1 may become 41, and its new children
// with link -1 then get 41 too. Deleted rows give 0 and pass nothing on.
qint64 TdmServerBaseUpdateDataset::AssignGeneratorValue(TClientDataSet &Delta, TVeskoFieldDef &Def, TField &Key,
                                                        TVeskoFieldDefs &FieldDefs)
{
    qint64 value = 0;
    const TUpdateStatus status = Delta.UpdateStatus();
    if (status == usInserted && (Key.IsNull() || Key.AsLargeInt() <= 0)) {
        value = NextKey(Def.GeneratorName());
        WriteNewRowKey(Delta, Key, value);
    } else if (status != usDeleted) {
        value = Key.IsNull() ? 0 : qMax<qint64>(Key.AsLargeInt(), 0);
        if (status == usInserted)
            RequireDrawnKey(Def.GeneratorName(), value, FieldDefs.TableName, ColumnOf(Def));
    }
    // Existing parents pass their key on as well, because new detail rows may have been added
    // below them.
    if (value > 0)
        CopyKeyToChildren(Delta, Def, FieldDefs, value);
    return value;
}

// Writes Key into the fields whose ParentField is this very definition, compared by address, in
// the row itself and in nested rows at all depths. A grandchild that refers straight to the top
// row is therefore reached too. Only inserted rows are touched, and a link that is already
// positive stays as it is.
void TdmServerBaseUpdateDataset::CopyKeyToChildren(TClientDataSet &Delta, TVeskoFieldDef &KeyDef,
                                                   TVeskoFieldDefs &FieldDefs, qint64 Key)
{
    auto setLinks = [&](TClientDataSet &ds, TVeskoFieldDefs &defs) {
        if (ds.UpdateStatus() != usInserted)
            return;
        for (int i = 0; i < defs.Count(); ++i) {
            const TVeskoFieldDef &f = *defs.Items(i);
            if (f.ParentField != &KeyDef)
                continue;
            TField *link = ds.FindField(f.Name);
            if (link && (link->IsNull() || link->AsLargeInt() <= 0))
                WriteNewRowKey(ds, *link, Key);
        }
    };
    setLinks(Delta, FieldDefs);
    std::function<void(TClientDataSet &, TVeskoFieldDefs &)> nestedWalk = [&](TClientDataSet &ds, TVeskoFieldDefs &defs) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField *f = ds.Fields(i);
            if (f->DataType() != ftDataSet || !HasNestedRows(ds, *f))
                continue;
            TVeskoFieldDef *def = defs.FindField(f->FieldName());
            TClientDataSet *nested = static_cast<TDataSetField *>(f)->NestedDataSet();
            if (!def || !def->ChildDefs() || !nested)
                continue;
            for (nested->First(); !nested->Eof(); nested->Next()) {
                setLinks(*nested, *def->ChildDefs());
                nestedWalk(*nested, *def->ChildDefs());
            }
            // Puts the nested cursor back at the first row, since the walk leaves it at the end.
            nested->First();
        }
    };
    nestedWalk(Delta, FieldDefs);
}

// True only for an inserted row of a delta that ApplyUpdatesJSON built itself. Comparing the root
// store makes nested datasets of that delta qualify too. A dataset handed in by a caller does not,
// so its change log keeps recording what is written to it.
bool TdmServerBaseUpdateDataset::OwnNewRow(const TClientDataSet &DataSet) const
{
    if (!m_ownDeltaRoot)
        return false;
    const TRowStorePtr store = DataSet.Store();
    return store && store->RootStore() == m_ownDeltaRoot && DataSet.UpdateStatus() == usInserted && DataSet.LogChanges();
}

void TdmServerBaseUpdateDataset::WriteNewRowKey(TClientDataSet &DataSet, TField &Field, qint64 Key)
{
    if (!OwnNewRow(DataSet)) {
        DataSet.Edit();
        Field.SetAsLargeInt(Key);
        DataSet.Post();
        return;
    }
    // Only this apply sees its own delta: with the log off the key can go
    // straight into the row, with the checks a post makes.
    DataSet.SetLogChanges(false);
    // The guard turns the log back on even when writing the key raises. Otherwise later changes
    // would go unrecorded, and OwnNewRow, which requires the log to be on, would stop recognising
    // the rows.
    const auto relog = qScopeGuard([&] { DataSet.SetLogChanges(true); });
    DatasetProcs::SetRowKey(DataSet, Field, Key);
}

// Does for any field what WriteNewRowKey does for keys, but through a normal edit and post.
// Logging is switched off only for rows accepted by OwnNewRow, and it is switched on again on both
// the normal and the error path.
void TdmServerBaseUpdateDataset::WriteNewRowValue(TClientDataSet &DataSet, const std::function<void()> &Write)
{
    const bool unlogged = OwnNewRow(DataSet);
    if (unlogged)
        DataSet.SetLogChanges(false);
    try {
        DataSet.Edit();
        Write();
        DataSet.Post();
    } catch (...) {
        if (unlogged)
            DataSet.SetLogChanges(true);
        throw;
    }
    if (unlogged)
        DataSet.SetLogChanges(true);
}

// Completes the rows of one level and then those nested below. A row's own key is settled before
// its children are visited, because CopyKeyToChildren has to fill their links from it. The first
// non-zero key at the top level becomes the result of ApplyUpdates.
void TdmServerBaseUpdateDataset::UpdateDataLevel(TClientDataSet &DataSet, TVeskoFieldDefs &FieldDefs, bool TopLevel)
{
    // The place of each definition's field in DataSet (-1: none), found
    // once for all of its rows.
    std::vector<int> fieldOf(size_t(FieldDefs.Count()), -1);
    for (int i = 0; i < FieldDefs.Count(); ++i)
        if (const TField *field = DataSet.FindField(FieldDefs.Items(i)->Name))
            fieldOf[size_t(i)] = field->Index();
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        if (DataSet.UpdateStatus() == usDeleted)
            continue;
        // This handler replaces the whole treatment of the row: keys, defaults, list hooks and
        // nested rows are then its own concern.
        if (OnUpdateDataRow) {
            OnUpdateDataRow(DataSet);
            continue;
        }
        if (FieldDefs.OnBeforeUpdateDataRow)
            FieldDefs.OnBeforeUpdateDataRow(DataSet);
        for (int i = 0; i < FieldDefs.Count(); ++i) {
            TVeskoFieldDef &f = *FieldDefs.Items(i);
            // The bounds check covers definitions added by a hook after the positions were found.
            // Such a field counts as having no known position.
            const int at = size_t(i) < fieldOf.size() ? fieldOf[size_t(i)] : -1;
            if (f.Flags.Contains(tffPKField) && !f.GeneratorName().isEmpty()) {
                // Without its field, the look-up by name raises as it always did.
                const qint64 key = at >= 0 && f.Flags.Contains(tffAutoAssign)
                                       ? AssignGeneratorValue(DataSet, f, *DataSet.Fields(at), FieldDefs)
                                       : AssignGeneratorValue(DataSet, f.Name, FieldDefs);
                if (TopLevel && m_providerRecNo == 0 && key != 0)
                    m_providerRecNo = key;
            }
            // Defaults fill only empty fields of new rows. A null in an existing row is a stored
            // value and stays null.
            if (at >= 0 && !f.DefaultValue.isEmpty() && f.DataType != ftDataSet && DataSet.UpdateStatus() == usInserted) {
                TField *field = DataSet.Fields(at);
                if (field->IsNull())
                    WriteNewRowValue(DataSet, [&] { field->SetAsString(f.DefaultValue); });
            }
        }
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            TField *field = DataSet.Fields(i);
            if (field->DataType() != ftDataSet || !HasNestedRows(DataSet, *field))
                continue;
            TVeskoFieldDef *def = FieldDefs.FindField(field->FieldName());
            TClientDataSet *nested = static_cast<TDataSetField *>(field)->NestedDataSet();
            if (def && def->ChildDefs() && nested)
                UpdateDataLevel(*nested, *def->ChildDefs(), false);
        }
        if (FieldDefs.OnAfterUpdateDataRow)
            FieldDefs.OnAfterUpdateDataRow(DataSet);
    }
    DataSet.First();
}

// Counts, per generator and through all nested levels, the new rows that will need a key. Its test
// for a missing key must stay the same as in AssignGeneratorValue, or the blocks would be drawn
// too small or too large. Names are upper-cased so that lists naming one generator in different
// cases share a count.
void TdmServerBaseUpdateDataset::ReserveKeys(TClientDataSet &DataSet, TVeskoFieldDefs &FieldDefs,
                                             QHash<QString, qint64> &Counts)
{
    // The generated keys of this list: their fields and generators, found
    // once for all of its rows.
    struct TKey
    {
        int Field;
        QString Generator;
        qint64 Count = 0;
    };
    std::vector<TKey> keys;
    for (int i = 0; i < FieldDefs.Count(); ++i) {
        const TVeskoFieldDef &f = *FieldDefs.Items(i);
        if (f.Flags.Contains(tffPKField) && f.Flags.Contains(tffAutoAssign) && !f.GeneratorName().isEmpty())
            if (const TField *key = DataSet.FindField(f.Name))
                keys.push_back({key->Index(), TextMemo::Upper(f.GeneratorName())});
    }
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        // Rows without an insert are not counted, but their nested rows are still visited, as new
        // details can hang below an old parent.
        if (!keys.empty() && DataSet.UpdateStatus() == usInserted)
            for (TKey &k : keys) {
                const TField *key = DataSet.Fields(k.Field);
                if (key->IsNull() || key->AsLargeInt() <= 0)
                    ++k.Count;
            }
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            TField *field = DataSet.Fields(i);
            if (field->DataType() != ftDataSet || !HasNestedRows(DataSet, *field))
                continue;
            TVeskoFieldDef *def = FieldDefs.FindField(field->FieldName());
            TClientDataSet *nested = static_cast<TDataSetField *>(field)->NestedDataSet();
            if (def && def->ChildDefs() && nested)
                ReserveKeys(*nested, *def->ChildDefs(), Counts);
        }
    }
    for (const TKey &k : keys)
        if (k.Count > 0)
            Counts[k.Generator] += k.Count;
    DataSet.First();
}

// Hands out reserved keys in ascending order and draws one at a time when there is no block or it
// is used up. A block starting at 41 with count 3 gives 41, 42 and 43, and a fourth request goes
// to the database. Rows added by hooks after the count are therefore still served.
qint64 TdmServerBaseUpdateDataset::NextKey(const QString &GeneratorName)
{
    auto it = m_reservedKeys.find(TextMemo::Upper(GeneratorName));
    if (it == m_reservedKeys.end() || it->second <= 0)
        return DatabaseDM().GetGeneratorValue(GeneratorName, 1);
    --it->second;
    return it->first++;
}

void TdmServerBaseUpdateDataset::OnUpdateData(TClientDataSet &DataSet)
{
    // One generator call per generator and apply instead of one per new row;
    // the block belongs to this session alone.
    QHash<QString, qint64> counts;
    ReserveKeys(DataSet, VeskoFieldDefs(), counts);
    m_reservedKeys.clear();
    // A single key gains nothing from a block and is drawn by NextKey when needed. For one new
    // order with three new lines on their own generator, only the lines' generator gets a block,
    // of three.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > 1)
            m_reservedKeys.insert(it.key(), {DatabaseDM().GetGeneratorValue(it.key(), int(it.value())), it.value()});
    try {
        UpdateDataLevel(DataSet, VeskoFieldDefs(), true);
    } catch (...) {
        // Unused keys are discarded rather than kept for the next apply; this leaves gaps in the
        // numbering but no key is handed out twice.
        m_reservedKeys.clear();
        throw;
    }
    m_reservedKeys.clear();
}

// Builds a delta from JSON and applies it. Text that is not a JSON object raises, while a
// conversion that reports false returns 0 without opening a transaction.
qint64 TdmServerBaseUpdateDataset::ApplyUpdatesJSON(const QString &DeltaDatasetJSONStr)
{
    const TJSONValue parsed = TJSONValue::Parse(DeltaDatasetJSONStr);
    if (!parsed.IsObject())
        throw Exception(ClassName() + QStringLiteral(".ApplyUpdatesJSON: Error Parsing JSON: ") + DeltaDatasetJSONStr);
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    TClientDataSet delta;
    TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), delta.FieldDefs(), false);
    delta.CreateDataSet();
    if (!TDatasetJSONConverter::JSONObjectToDeltaDataset(parsed.AsObject(), delta, &VeskoFieldDefs()))
        return 0;
    // Marks this delta as built here, so OwnNewRow lets keys and defaults be written without
    // logging. The earlier mark is put back on both paths, which lets one such call run inside
    // another.
    const TRowStore *outer = std::exchange(m_ownDeltaRoot, delta.Store()->RootStore());
    try {
        const qint64 key = ApplyUpdates(delta);
        m_ownDeltaRoot = outer;
        return key;
    } catch (...) {
        m_ownDeltaRoot = outer;
        throw;
    }
}

void TdmServerBaseUpdateDataset::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    // The row goes the way of a row deleted in a save, so the module's own
    // checks and hooks run for it: a delta of one deleted row, holding the
    // stored values read before the transaction began.
    TClientDataSet delta;
    TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), delta.FieldDefs(), false);
    delta.CreateDataSet();
    // The row is added with the log off so that it counts as an existing record. With the log on
    // it would be a new row, and deleting it would not read as the delete of a stored one.
    delta.SetLogChanges(false);
    delta.Append();
    TClientDataSet &stored = MainCDSQuery();
    const QString key = GetPrimaryKeyFields();
    const TField *storedKey = stored.Active() && stored.RecordCount() > 0 ? stored.FindField(key) : nullptr;
    // The loaded row is used only if its key is the one asked for. Otherwise the delta carries the
    // key alone, and hooks see nulls in the other fields. The key text serves as one field name,
    // so this needs a single-field primary key.
    if (storedKey && storedKey->Value().toLongLong() == RecNo) {
        for (int i = 0; i < delta.FieldCount(); ++i) {
            TField *f = delta.Fields(i);
            const TField *s = f->DataType() == ftDataSet ? nullptr : stored.FindField(f->FieldName());
            if (s && !s->IsNull())
                f->SetValue(s->Value());
        }
    }
    delta.FieldByName(key)->SetAsLargeInt(RecNo);
    delta.Post();
    delta.SetLogChanges(true);
    delta.Delete();
    std::unique_ptr<TClientDataSet> changes = delta.Delta();
    WalkDelta(*changes, VeskoFieldDefs());
    Result.clear();
}

// Reads the row, then deletes it inside its own transaction, and returns an empty text on success.
// Failures are raised by RunUpdateStep rather than returned.
QString TdmServerBaseUpdateDataset::DeleteRecord(qint64 RecNo)
{
    m_exceptionMsg.clear();
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    // Only the agency's own row is found: another's is deleted as no row.
    // A module that cannot read one row by its key deletes by the key alone.
    try {
        LoadRecordData(RecNo);
    } catch (const std::exception &) {
        // Closing the dataset makes InternalDeleteRecord find no stored row, so it does not use a
        // partly loaded or earlier one.
        MainCDSQuery().Close();
    }
    BeginApplyUpdates();
    QString result;
    RunUpdateStep(QStringLiteral("DeleteRecord"), [&] { InternalDeleteRecord(RecNo, result); });
    return result;
}

// The permission is tested before anything is decrypted, and the view is logged with the table,
// record and field. Without an encrypted field Result stays empty.
void TdmServerBaseUpdateDataset::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                                     qint64 ParentRecNo, const QString &OldValueText,
                                                     const QString &FieldName, QString &Result)
{
    Q_UNUSED(ParentRecNo);
    Result.clear();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Starts as refused, so an application type that neither branch names gets no access.
    bool allowed = false;
    if (dm.AppType() == 1)
        allowed = dm.KDVUserPermissions().EnableViewFullCCNo;
    else if (dm.AppType() == 2050)
        allowed = dm.DBUsername().compare(dm.Username(), Qt::CaseInsensitive) == 0;
    if (!allowed)
        throw Exception(QStringLiteral("No Permission To View Full CC Number"));
    const QString field = FieldName.isEmpty() ? QStringLiteral("CC No") : FieldName;
    if (EncryptedField)
        Result = dm.DecryptField(*EncryptedField);
    // The card number must not be kept with the call's key.
    TTransportOnceCall::MarkUnrecorded();
    dm.LogMsg((TableName.isEmpty() ? GetTableName() : TableName).toUpper(), QStringLiteral("View Encrypted Field"), RecNo,
              QString(), field, OldValueText, QString(), QString());
}

QString TdmServerBaseUpdateDataset::DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo)
{
    QString result;
    InternalDecryptCCNo(QString(), nullptr, CCRecNo, ParentRecNo, QString(), QString(), result);
    return result;
}

void TdmServerBaseUpdateDataset::LoadRecordData(qint64 RecNo)
{
    // The record by its key alone: no criterion or column list of an earlier request.
    ParamDefs().ResetValues(true);
    ParamDefs().Params.ParamByName(QStringLiteral("recNo")).SetAsLargeInt(RecNo);
    GetData(&ParamDefs().Params);
}

// Starts a set of changes made in memory: the log is switched on so that ApplyUpdates can later
// find them. The database transaction itself is opened by ApplyUpdates, called from
// CommitTransaction.
void TdmServerBaseUpdateDataset::StartTransaction(const QString &ParamName)
{
    Q_UNUSED(ParamName);
    CreateMainDataset();
    m_mainCDSQuery.SetLogChanges(true);
}

void TdmServerBaseUpdateDataset::CommitTransaction()
{
    m_mainCDSQuery.CheckBrowseMode();
    try {
        ApplyUpdates(m_mainCDSQuery);
    } catch (...) {
        // The dataset is closed after a failure too, so the changes cannot be committed a second
        // time; the caller has to start again.
        m_mainCDSQuery.Close();
        throw;
    }
    m_mainCDSQuery.Close();
}

// Nothing has been sent to the database before CommitTransaction, so closing the dataset is enough
// to drop the changes.
void TdmServerBaseUpdateDataset::RollbackTransaction()
{
    m_mainCDSQuery.Close();
}

// Enciphers the number in FieldName into EncryptedFieldName and, with MaskVisible, leaves only the
// masked form in the visible field. It does nothing unless the row is new, the field or its mask
// marker was modified, or Force is set. A row already in edit stays in edit, and posting it is
// left to the caller.
void TdmServerBaseUpdateDataset::EncryptCCField(TClientDataSet &Delta, const QString &FieldName, bool Force, bool IsCC,
                                                bool MaskVisible, const QString &EncryptedFieldName)
{
    TField *field = Delta.FieldByName(FieldName);
    const bool wasEditing = Delta.State() == dsEdit || Delta.State() == dsInsert;
    // The text is read before the visible field is overwritten by its mask, because the encryption
    // below needs the full number.
    const QString text = GetFieldValue(*field).toString();
    const bool changed = Force || Delta.UpdateStatus() == usInserted || DatasetProcs::DeltaFieldModified(*field)
                         || (MaskVisible && DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("CCDataMasked")));
    if (!changed)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // A masked text is what the user was shown: enciphering it would
    // overwrite the stored full number.
    const bool masked = TBaseDatabaseDataModule::IsMaskedNumber(text);
    if (!wasEditing)
        Delta.Edit();
    try {
        if (MaskVisible) {
            if (!masked)
                field->SetAsString(dm.MaskNo(text, IsCC));
            // The marker records how the text arrived: "Y" when it was already masked and the
            // stored number is kept, "N" when a full number was entered and enciphered.
            Delta.FieldByName(QStringLiteral("CCDataMasked"))->SetAsString(masked ? QStringLiteral("Y") : QStringLiteral("N"));
        }
        if (!masked)
            dm.EncryptField(text, *Delta.FieldByName(EncryptedFieldName));
        if (!wasEditing)
            Delta.Post();
    } catch (...) {
        // Only an edit begun here is cancelled; one the caller had open is left for the caller to
        // settle.
        if (!wasEditing)
            Delta.Cancel();
        throw;
    }
}
