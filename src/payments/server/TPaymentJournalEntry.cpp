#include "payments/server/TPaymentJournalEntry.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "ledger/server/TdmServerNewJE.h"
#include "platform/Exception.h"

namespace {
const QString kLines = QStringLiteral("JEDtlQuery");
}

TPaymentJournalEntry::TPaymentJournalEntry() = default;
TPaymentJournalEntry::~TPaymentJournalEntry() = default;

TdmServerNewJE &TPaymentJournalEntry::Rules()
{
    if (!m_rules) {
        // Lines nested under the name the payment's record uses for them.
        m_rules = std::make_unique<TdmServerNewJE>(kLines);
        if (m_dm)
            m_rules->SetDatabaseDM(m_dm);
    }
    return *m_rules;
}

void TPaymentJournalEntry::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    m_dm = Value;
    if (m_rules)
        m_rules->SetDatabaseDM(Value);
}

void TPaymentJournalEntry::Start()
{
    // A failed save leaves its entries marked for the balance check.
    if (m_written)
        m_rules.reset();
    m_written = false;
}

void TPaymentJournalEntry::Write(TClientDataSet &Delta, TUpdateKind Kind, bool Line)
{
    TdmServerNewJE &rules = Rules();
    rules.PrepareUpdateQueries();
    TVeskoFieldDefs &entry = rules.VeskoFieldDefs();
    TVeskoFieldDefs *defs = &entry;
    if (Line) {
        TVeskoFieldDef *lines = entry.FindField(kLines);
        defs = lines ? lines->ChildDefs() : nullptr;
        if (!defs)
            throw Exception(QStringLiteral("Journal entry lines are not defined"));
    }
    m_written = true;
    if (!Line && Kind == ukDelete) {
        const qint64 recNo = TdmBaseDataSnap::GetFieldValue(*Delta.FieldByName(QStringLiteral("JERecordNo"))).toLongLong();
        rules.DeleteRecord(recNo);
        return;
    }
    if (Kind == ukInsert)
        rules.AssignGeneratorValue(Delta, Line ? QStringLiteral("JEDetailNo") : QStringLiteral("JERecordNo"), *defs);
    bool applied = false;
    defs->OnProcessUpdates(Delta, Kind, *defs, applied);
}

void TPaymentJournalEntry::Finish()
{
    if (!m_written)
        return;
    m_written = false;
    // The ledger module checks the entries it wrote when its own level of
    // the transaction ends; the payment's save still holds the outer one.
    TdmServerNewJE &rules = Rules();
    rules.DoBeforeApplyUpdates();
    rules.DoAfterApplyUpdates();
}
