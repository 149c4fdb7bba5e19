#include "interface/server/TdmServerInterfaceRecord.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/AnsiCodec.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QBuffer>
#include <algorithm>

VESKO_REGISTER_SERVER_MODULE(TdmServerInterfaceRecord)

namespace
{
const QString kTextEntry = QStringLiteral("Text2");
const QString kRemoveField = QStringLiteral("Remove_Record");
const QString kMsgGenerator = QStringLiteral("IFMsgNo_Generator");

const QString kPendingSQL =
    QStringLiteral("select recno from interface_text where if_type=1 and agency_linkno=:AgencyNo");
const QString kDeletePendingSQL =
    QStringLiteral("Delete from Interface_Text where IF_Type=1 and agency_linkno=:AgencyNo");
// A deleted record's messages go with it: they can name its client.
const QString kDeletePendingMsgSQL = QStringLiteral(
    "Delete from Interface_Msg where Agency_LinkNo=:AgencyNo and Interface_LinkNo in (select RecNo from "
    "Interface_Text where IF_Type=1 and Agency_LinkNo=:AgencyNo)");
const QString kDeleteMsgSQL =
    QStringLiteral("Delete from Interface_Msg where Interface_LinkNo=:RecNo and Agency_LinkNo=:AgencyNo");
// Whether Transaction belongs to Connection (a transaction whose connection
// was closed belongs to none).
bool OnConnection(TSqlTransaction *Transaction, TSqlConnection *Connection)
{
    if (!Transaction || !Connection)
        return false;
    try {
        return &Transaction->Connection() == Connection;
    } catch (...) {
        return false;
    }
}
} // namespace

TdmServerInterfaceRecord::~TdmServerInterfaceRecord()
{
    // An ended session gives the record back.
    try {
        EndLock();
    } catch (...) {
    }
}

void TdmServerInterfaceRecord::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    Params.Add(QStringLiteral("Time_Stamp"), ftDateTime);
    Params.AddString(QStringLiteral("RecLoc"));
    Params.Add(QStringLiteral("StartDate"), ftDateTime);
    Params.Add(QStringLiteral("EndDate"), ftDateTime);
    Params.AddBoolean(QStringLiteral("LockRecord"));
    Params.AddBoolean(QStringLiteral("DecryptRecord"));
}

void TdmServerInterfaceRecord::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Interface_Text");
    FieldDefs.TableAlias = QStringLiteral("I");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("RecNo"), QStringLiteral("IFTextNo_Generator"));
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("RecLoc"), 6);
    FieldDefs.Add(QStringLiteral("IndexNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ARCNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("InvoiceType"), ftInteger);
    FieldDefs.Add(QStringLiteral("CRS"), ftInteger);
    // The stored text is written once, when the row is made.
    FieldDefs.Add(QStringLiteral("Text_Encrypt"), ftBlob, TVeskoFieldFlagsSet{tffInsertOnly});
    FieldDefs.Add(QStringLiteral("IF_Type"), ftInteger);
    FieldDefs.AddString(QStringLiteral("Process_ErrorMsg"), 80);
    FieldDefs.Add(QStringLiteral("Process_TimeStamp"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Time_Stamp"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Source_RecNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("AgentID"), 10);
    FieldDefs.Add(QStringLiteral("SeqNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("GDSSeqNo"), 20);
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.Add(QStringLiteral("Text"), ftMemo, TVeskoFieldFlagsSet{tffNoSelect});
    FieldDefs.Add(QStringLiteral("Text2"), ftBlob, TVeskoFieldFlagsSet{tffNoSelect});
    FieldDefs.Add(kRemoveField, ftBoolean, TVeskoFieldFlagsSet{tffNoSelect});
    FieldDefs.OnBeforeUpdateDataRow = [this](TClientDataSet &Row) { StoreText(Row); };

    TVeskoFieldDefs *msg = FieldDefs.AddChild(QStringLiteral("InterfaceMsg"));
    msg->TableName = QStringLiteral("Interface_Msg");
    msg->TableAlias = QStringLiteral("IM");
    msg->Flags = TVeskoDatasetFlagsSet{tdfInsert};
    // Keys from the session's block: a record's save mostly brings one message.
    msg->Add(QStringLiteral("RecNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField, tffInsertOnly});
    msg->OnBeforeUpdateDataRow = [this](TClientDataSet &Row) {
        qint64 recNo = 0;
        GetOrAssignRecNo(Row, QStringLiteral("RecNo"), QString(), recNo, kMsgGenerator, QStringLiteral("Interface_Msg"));
    };
    msg->Add(QStringLiteral("InvoiceNo"), ftLargeint);
    msg->AddString(QStringLiteral("Msg"), 255);
    msg->Add(QStringLiteral("Msg_Source"), ftInteger);
    msg->Add(QStringLiteral("Msg_Type"), ftInteger);
    msg->Add(QStringLiteral("Msg_Category"), ftInteger);
    msg->AddRelation(QStringLiteral("Interface_LinkNo"), key);
    msg->Add(QStringLiteral("Time_Stamp"), ftDateTime);
    msg->AddString(QStringLiteral("RecLoc"), 6);
    msg->AddAgencyLinkNo();
}

QString TdmServerInterfaceRecord::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    if (IsParamNull(QStringLiteral("recNo"))) {
        const QString loc = GetParamAsString(QStringLiteral("RecLoc"));
        if (loc.size() > 6)
            throw Exception(QStringLiteral("Record Locator %1 Is Longer Than 6 Characters").arg(loc));
        if (!loc.isEmpty()) {
            AddWhere(QStringLiteral("I.RecLoc = :RecLoc"));
        } else {
            TSQLParamMap dates;
            dates.Set(QStringLiteral("StartDate"), ParamValue(QStringLiteral("StartDate")))
                .Set(QStringLiteral("EndDate"), ParamValue(QStringLiteral("EndDate")));
            const QString range =
                SQLProcs::DateRangeWhere(QStringLiteral("I.Time_Stamp"), dates, QStringLiteral("StartDate"),
                                         QStringLiteral("EndDate"), true, DatabaseDM().DBType());
            if (!range.isEmpty())
                AddWhere(range);
            AddWhere(QStringLiteral("I.IF_Type=0"));
        }
        AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
    }
    return QString();
}

void TdmServerInterfaceRecord::RunQuery()
{
    PrepareQuery();
    const bool oneRecord = !IsParamNull(QStringLiteral("recNo"));
    const qint64 recNo = oneRecord ? GetParamAsLargeInt(QStringLiteral("recNo")) : 0;
    const bool decrypt =
        !IsParamNull(QStringLiteral("DecryptRecord")) && GetParamAsBoolean(QStringLiteral("DecryptRecord"));
    if (decrypt) {
        // The plain text may hold card numbers.
        const TKDVUserPermissions &rights = DatabaseDM().KDVUserPermissions();
        if (!rights.EnableViewFullCCNo || !rights.EnableCCReportGenerator)
            throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    }
    const bool lock = oneRecord && recNo >= 1 && !IsParamNull(QStringLiteral("LockRecord")) &&
                      GetParamAsBoolean(QStringLiteral("LockRecord"));
    // A lock not taken selects a record that cannot exist.
    if (lock && !LockRecord(recNo))
        ParamDefs().Params.ParamByName(QStringLiteral("recNo")).SetAsLargeInt(-1);
    if (oneRecord && !lock)
        ReadRecord(recNo);
    else if (!oneRecord)
        GetMasterDetailSelectSQL(QStringLiteral("InterfaceMsg"), QStringLiteral("RecNo"), true, QString(), QString(),
                                 QStringLiteral("Interface_LinkNo"));
    if (decrypt)
        DecipherTexts(oneRecord);
}

namespace
{
// The selected columns of a definition list and the fields they fill: the
// list's own columns, as the listing read selects them.
QString SelectList(const TVeskoFieldDefs &Defs, QStringList &Fields)
{
    const QStringList hidden = Defs.GetHiddenFields().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList columns;
    Fields.clear();
    for (int i = 0; i < Defs.Count(); ++i) {
        const TVeskoFieldDef &f = *Defs.Items(i);
        if (f.DataType == ftDataSet || f.Flags.Contains(tffNoSelect) || f.Flags.Contains(tffHidden) ||
            hidden.contains(f.Name, Qt::CaseInsensitive))
            continue;
        if (!f.SQL().isEmpty())
            columns << f.SQL() + QStringLiteral(" as ") + f.Name;
        else if (!f.DBFieldName().isEmpty())
            columns << f.DBFieldName() + QStringLiteral(" as ") + f.Name;
        else
            columns << f.Name;
        Fields << f.Name;
    }
    return columns.join(QStringLiteral(", "));
}
} // namespace

void TdmServerInterfaceRecord::SetRowValues(TClientDataSet &Rows, const QStringList &Fields, const QVariantList &Values)
{
    Rows.Append();
    for (int i = 0; i < Fields.size(); ++i) {
        TField *f = Rows.FieldByName(Fields[i]);
        const QVariant &v = Values.at(i);
        if (v.isNull()) {
            f->Clear();
        } else if (v.typeId() == QMetaType::QDateTime) {
            // The engines hand back the stored wall clock, which is UTC here:
            // read as local time it would move by the zone's offset and be
            // saved back moved with the record.
            const QDateTime stored = v.toDateTime();
            f->SetValue(QDateTime(stored.date(), stored.time(), Qt::UTC));
        } else {
            f->SetValue(v);
        }
    }
    Rows.Post();
}

void TdmServerInterfaceRecord::BuildRecordSQL()
{
    if (!m_recordSQL.isEmpty())
        return;
    TVeskoFieldDefs &defs = VeskoFieldDefs();
    const TVeskoFieldDefs &msgDefs = *defs.FindField(QStringLiteral("InterfaceMsg"))->ChildDefs();
    const QString record = SelectList(defs, m_recordFields);
    const QString messages = SelectList(msgDefs, m_messageFields);
    const QString own =
        QStringLiteral("select %1 from %2 where RecNo=:RecNo and Agency_LinkNo=:AgencyNo").arg(record, defs.TableName);
    const QString joined = QStringLiteral("select r.*, m.* from (%1) r left join (select %2 from %3 where "
                                          "Interface_LinkNo=:RecNo) m on 1=1 order by m.RecNo");
    m_recordSQL = ExpandMacros(joined.arg(own, messages, msgDefs.TableName));
    m_messageSQL = ExpandMacros(QStringLiteral("select %1 from %2 where Interface_LinkNo=:RecNo order by RecNo")
                                    .arg(messages, msgDefs.TableName));
    // The claim reads the record as it locks it. PostgreSQL locks it inside
    // the same keyed read with its messages; Firebird locks only a plain
    // read of one table, which then tells whether there are messages to read.
    m_claimPgSQL = ExpandMacros(joined.arg(own + QStringLiteral(" for update nowait"), messages, msgDefs.TableName));
    m_claimFbSQL = ExpandMacros(
        QStringLiteral("select %1, case when exists(select 1 from %3 M where M.Interface_LinkNo=I.RecNo) then 1 "
                       "else 0 end from %2 I where I.RecNo=:RecNo and I.Agency_LinkNo=:AgencyNo with lock")
            .arg(record, defs.TableName, msgDefs.TableName));
}

void TdmServerInterfaceRecord::ReadRecord(qint64 RecNo)
{
    // One record by its key with its messages in one keyed read, rather than
    // the listing's join, which is built for many records: a row for each
    // message, or one without a message.
    if (RecNo < 1)
        return;
    BuildRecordSQL();
    FillRecord(QueryTransaction(MainQuery).SelectRows(
        m_recordSQL, {{QStringLiteral("RecNo"), RecNo}, {QStringLiteral("AgencyNo"), DatabaseDM().AgencyNo()}}));
}

void TdmServerInterfaceRecord::FillRecord(const QList<QVariantList> &Read)
{
    if (Read.isEmpty())
        return;
    TClientDataSet &rows = MainCDSQuery();
    const qsizetype recordColumns = m_recordFields.size();
    SetRowValues(rows, m_recordFields, Read.first().mid(0, recordColumns));
    TClientDataSet *msgs =
        static_cast<TDataSetField *>(rows.FieldByName(QStringLiteral("InterfaceMsg")))->NestedDataSet();
    for (const QVariantList &row : Read) {
        const QVariantList message = row.mid(recordColumns);
        if (std::any_of(message.cbegin(), message.cend(), [](const QVariant &v) { return !v.isNull(); }))
            SetRowValues(*msgs, m_messageFields, message);
    }
    msgs->First();
    rows.First();
}

void TdmServerInterfaceRecord::DecipherTexts(bool OneRecord)
{
    TClientDataSet &rows = MainCDSQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString text;
        try {
            TField *stored = rows.FieldByName(QStringLiteral("Text_Encrypt"));
            if (!stored->IsNull()) {
                QByteArray archive;
                QBuffer buffer(&archive);
                buffer.open(QIODevice::WriteOnly);
                dm.DecryptFieldToStream(*stored, buffer);
                buffer.close();
                text = AnsiCodec::FromAnsi(ZipProcs::UnzipEntryToStream(archive, kTextEntry));
            }
        } catch (...) {
            // A search shows the other records; the one asked for raises.
            if (OneRecord)
                throw;
            text.clear();
        }
        rows.Edit();
        rows.FieldByName(QStringLiteral("Text"))->SetAsString(text);
        rows.FieldByName(QStringLiteral("Text2"))->Clear();
        rows.Post();
    }
    rows.MergeChangeLog();
    rows.First();
}

void TdmServerInterfaceRecord::StoreText(TClientDataSet &Row)
{
    if (Row.UpdateStatus() != usInserted)
        return;
    const QString text = Row.FieldByName(QStringLiteral("Text"))->AsString();
    QVariant stored(QMetaType::fromType<QByteArray>());
    if (!text.isEmpty()) {
        QByteArray archive = ZipProcs::ZipStreamToArchive(AnsiCodec::ToAnsi(text), kTextEntry);
        QBuffer buffer(&archive);
        buffer.open(QIODevice::ReadOnly);
        stored = DatabaseDM().EncryptParamFromStream(buffer);
    }
    Row.Edit();
    TField *target = Row.FieldByName(QStringLiteral("Text_Encrypt"));
    if (stored.isNull())
        target->Clear();
    else
        target->SetValue(stored);
    Row.Post();
}

bool TdmServerInterfaceRecord::LockRecord(qint64 RecNo)
{
    EndLock();
    BuildRecordSQL();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    dm.GrabDatabaseConnection(QStringLiteral("LockInterfaceRecord"));
    m_lockGrabbed = true;
    QList<QVariantList> read;
    try {
        TSqlConnection *connection = dm.DBConnection();
        const bool firebird = connection->Engine() == TSqlEngine::Firebird;
        // Where the agency context costs a statement per transaction, the
        // claim sets it in passing for the save that joins the lock.
        std::optional<TDMBaseDatabaseConnection::TContextItems> context =
            firebird ? std::nullopt : dm.DatabaseConnection()->AgencyContextItems();
        // The items go after the claim's own columns, which the rows then drop.
        const QLatin1String columns("select r.*, m.*");
        if (context && !m_claimPgSQL.startsWith(columns))
            context.reset();
        if (context && context->Sql != m_claimContextItems) {
            m_claimContextSQL = columns + QStringLiteral(", ") + context->Sql + m_claimPgSQL.mid(columns.size());
            m_claimContextItems = context->Sql;
        }
        if (!OnConnection(m_lockTrans.get(), connection)) {
            // Another holder means no record, at once. PostgreSQL's claim says
            // so itself (NOWAIT): a timeout on the whole transaction would also
            // fail the save that joins it on any lock it meets for a moment,
            // as when autovacuum shortens a table after a purge. Firebird has
            // no word for one statement: its transaction does not wait.
            TSqlTransactionOptions options;
            if (firebird)
                options.LockTimeout = 0;
            // Made before the old one goes, so never at its address.
            std::unique_ptr<TSqlTransaction> fresh = connection->StartTransaction(options);
            m_lockTrans = std::move(fresh);
        } else {
            m_lockTrans->Start();
        }
        // From the connection's statement cache, and gone with their results
        // before the transaction ends: a result closed after it raises inside
        // the client library.
        std::unique_ptr<TSqlStatement> claim =
            m_lockTrans->Prepare(firebird ? m_claimFbSQL : context ? m_claimContextSQL : m_claimPgSQL);
        claim->SetParam(QStringLiteral("RecNo"), RecNo);
        claim->SetParam(QStringLiteral("AgencyNo"), dm.AgencyNo());
        if (context)
            for (auto p = context->Params.cbegin(); p != context->Params.cend(); ++p)
                claim->SetParam(p.key(), p.value());
        TSqlResult &claimed = claim->Open();
        // Firebird's claim is a read by key: one row at most, and no
        // second fetch to find that out.
        while (claimed.Next()) {
            read.append(claimed.Row());
            if (context)
                read.last().resize(read.last().size() - context->Columns);
            if (firebird)
                break;
        }
        // Set only with a row: without one the items were never evaluated.
        if (context && !read.isEmpty())
            m_lockContextKey = context->Key;
        if (firebird && read.size() == 1) {
            // The last column tells whether the record has messages.
            const bool hasMessages = read.first().takeLast().toInt() != 0;
            if (hasMessages) {
                std::unique_ptr<TSqlStatement> messages = m_lockTrans->Prepare(m_messageSQL);
                messages->SetParam(QStringLiteral("RecNo"), RecNo);
                TSqlResult &msgs = messages->Open();
                const QVariantList record = read.takeFirst();
                while (msgs.Next())
                    read.append(record + msgs.Row());
                if (read.isEmpty())
                    read.append(record);
            }
        }
        if (!read.isEmpty()) {
            FillRecord(read);
            return true;
        }
    } catch (const ESqlError &) {
        // Held by another workstation.
    }
    EndLock();
    return false;
}

bool TdmServerInterfaceRecord::LockHeld() const
{
    return m_lockTrans && m_lockTrans->IsActive();
}

void TdmServerInterfaceRecord::JoinRecordLock()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (m_joined || !LockHeld() || !m_lockGrabbed || dm.InTransaction())
        return;
    dm.StartDBTransactionOn(*m_lockTrans, QStringLiteral("JoinRecordLock"), m_lockContextKey);
    m_joined = true;
}

void TdmServerInterfaceRecord::EndLock()
{
    m_lockContextKey.clear();
    if (m_joined) {
        // Work joined to the record and never saved with it goes with the lock.
        m_joined = false;
        try {
            if (HasDatabaseDM() && DatabaseDM().InTransaction())
                DatabaseDM().RollbackDBTransaction();
        } catch (...) {
        }
    }
    if (m_lockTrans && m_lockTrans->IsActive()) {
        try {
            m_lockTrans->Rollback();
        } catch (...) {
            // A broken connection: the object goes with it.
            m_lockTrans.reset();
        }
    }
    if (m_lockGrabbed) {
        m_lockGrabbed = false;
        if (HasDatabaseDM())
            DatabaseDM().ReleaseDatabaseConnection();
    }
}

void TdmServerInterfaceRecord::BeginApplyUpdates()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    m_joinedWorkLost = false;
    if (m_joined && (dm.TransactionRollbackPending() || dm.DatabaseConnection()->NestedTransactionCount() != 1)) {
        // A write joined to the record failed: nothing of it is kept, and the
        // record cannot be removed as if it had been saved.
        EndLock();
        m_joinedWorkLost = true;
    }
    // The save of a locked record runs in the lock's transaction, which it
    // then commits: the row stays locked up to the commit, and writes joined
    // to the record are committed with it or not at all.
    if (LockHeld() && m_lockGrabbed && (m_joined || !dm.InTransaction())) {
        if (!m_joined) {
            try {
                dm.StartDBTransactionOn(*m_lockTrans, QStringLiteral("ApplyUpdates"), m_lockContextKey);
            } catch (...) {
                EndLock();
                throw;
            }
        }
        m_joined = false;
        m_saveInLock = true;
        try {
            TdmServerBaseUpdateDataset::BeginApplyUpdates();
        } catch (...) {
            FinishSaveInLock(false);
            throw;
        }
        return;
    }
    // Otherwise the lock goes first: the save may change or delete the locked row.
    EndLock();
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
}

void TdmServerInterfaceRecord::EndApplyUpdates()
{
    if (!m_saveInLock) {
        TdmServerBaseUpdateDataset::EndApplyUpdates();
        return;
    }
    try {
        TdmServerBaseUpdateDataset::EndApplyUpdates();
    } catch (...) {
        FinishSaveInLock(false);
        throw;
    }
    FinishSaveInLock(true);
}

void TdmServerInterfaceRecord::FinishSaveInLock(bool Commit)
{
    m_saveInLock = false;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    try {
        // A rollback inside the save turns the commit into a rollback.
        if (Commit)
            dm.CommitDBTransaction();
        else if (dm.InTransaction())
            dm.RollbackDBTransaction();
    } catch (...) {
        EndLock();
        throw;
    }
    EndLock();
}

void TdmServerInterfaceRecord::ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                                                   const QString &DatasetName)
{
    if (UpdateKind == ukModify && DatasetName.compare(VeskoFieldDefs().Name(), Qt::CaseInsensitive) == 0) {
        const TField *remove = Delta.FindField(kRemoveField);
        if (remove && !remove->IsNull() && remove->AsBoolean()) {
            if (m_joinedWorkLost)
                throw Exception(QStringLiteral("The record's invoice was not saved; the record is kept."));
            DeleteRecordFromFieldDefs(Delta, VeskoFieldDefs());
            Applied = true;
            return;
        }
    }
    if (UpdateKind == ukDelete && DatasetName.compare(VeskoFieldDefs().Name(), Qt::CaseInsensitive) == 0) {
        // A record deleted (not one set aside after processing, whose
        // messages make the processing log) takes its messages along.
        m_msgDelete.SetSQL(ExpandMacros(kDeleteMsgSQL));
        m_msgDelete.SetParam(QStringLiteral("RecNo"), Delta.FieldByName(QStringLiteral("RecNo"))->AsLargeInt());
        SetAgencyParam(m_msgDelete);
        ExecuteQuery(m_msgDelete);
    }
    TdmServerBaseUpdateDataset::ProcessRecordUpdate(Delta, UpdateKind, Applied, DatasetName);
}

bool TdmServerInterfaceRecord::Check_Pending()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    TConnectionBorrow borrow(dm, QStringLiteral("Check_Pending"));
    return !dm.RunQuery(ExpandMacros(kPendingSQL), true, false).IsEmpty();
}

void TdmServerInterfaceRecord::Delete_Pending()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    TConnectionBorrow borrow(dm, QStringLiteral("Delete_Pending"));
    TSqlTransactionOptions options;
    options.LockTimeout = 0; // a record held by a workstation is not waited for
    std::unique_ptr<TSqlTransaction> t = dm.DBConnection()->StartTransaction(options);
    try {
        t->Execute(ExpandMacros(kDeletePendingMsgSQL), {{QStringLiteral("AgencyNo"), dm.AgencyNo()}});
        t->Execute(ExpandMacros(kDeletePendingSQL), {{QStringLiteral("AgencyNo"), dm.AgencyNo()}});
        t->Commit();
    } catch (...) {
        // The caller learns that the records are still there.
        t->Rollback();
        throw;
    }
}
