#pragma once

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "payments/server/TdmServerPayableMethods.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDate>
#include <QDateTime>

#include <memory>

// One operating payable as a row with its journal entry nested (and the
// entry's lines in it): start, load, copy, generate from a recurring
// payable, mark paid, and the duplicate-reference check. Both generations
// of the payable client module are this one over their own base and
// journal-entry client module: the newer ("JE" / "JEDtl") and the first
// ("JEQuery" / "JEDtlQuery").
template <class TBase, class TJEModule> class TPayableClientModule : public TBase
{
public:
    static constexpr int StatusToBePaid = 1;
    static constexpr int StatusPaid = 2;
    static constexpr int StatusRecurring = 3;

    ~TPayableClientModule() override
    {
        m_jeDtl->SetDataSetField(nullptr);
        m_je->SetDataSetField(nullptr);
    }

    // The current payable's journal entry and that entry's lines.
    TClientDataSet &JECDS() { return *m_je; }
    TClientDataSet &JEDtlCDS() { return *m_jeDtl; }

    // -1 starts a payable under the next provisional key, -2 under a key
    // from the server; a number loads that payable. The code, recurrence
    // texts and invoice reference start empty.
    qint64 NewPayable(qint64 RecNo)
    {
        const qint64 number = this->LoadRecord(RecNo, QStringLiteral("RecNo"), false);
        TClientDataSet &p = *this->MainQueryDataset();
        if (p.State() != dsInsert && p.State() != dsEdit)
            p.Edit();
        F(p, "PayableNo")->SetAsLargeInt(number);
        for (const char *name : {"Code", "RecurCreationDate", "RecurPayableDate", "InvoiceRef"})
            F(p, name)->SetAsString(QString());
        BindJE();
        return number;
    }

    // Fills the row NewPayable started from payable RecNo: a paid source
    // copies as to be paid, dated today; its entry, payee name, reference
    // and payment are not copied. The row is left unposted.
    void CopyPayable(qint64 RecNo)
    {
        this->CopyRecord(RecNo, QStringLiteral("recNo"));
        TClientDataSet &source = this->CopyDataset();
        TClientDataSet &p = *this->MainQueryDataset();
        if (source.IsEmpty())
            return;
        if (p.State() != dsInsert && p.State() != dsEdit)
            p.Edit();
        for (const char *name : {"Amount", "Code", "PayableGroup", "Profile_LinkNo", "Remarks", "RecurCreationDate",
                                 "RecurPayableDate"})
            F(p, name)->SetValue(F(source, name)->Value());
        const QDateTime today(QDate::currentDate(), QTime());
        F(p, "CreationDate")->SetAsDateTime(today);
        F(p, "PayableDate")->SetAsDateTime(today);
        const int status = F(source, "PayableStatus_LinkNo")->AsInteger();
        F(p, "PayableStatus_LinkNo")->SetAsInteger(status == StatusPaid ? StatusToBePaid : status);
    }

    // A new payable to be paid from recurring payable PayableNo, dated by
    // the caller, with a copy of the template's entry; saved at once.
    // AllowBranch is the program's balance-sheet setting (3: one per
    // branch); a template entry made for the other mode is refused.
    qint64 GenerateRecurringPayable(qint64 PayableNo, const QDateTime &CreationDate, const QDateTime &PayableDate,
                                    int AllowBranch)
    {
        if (!fDMJE)
            fDMJE = TDMBaseLocalDatasnap::Create<TJEModule>(&this->DMAppServerClient());
        this->CopyRecord(PayableNo, QStringLiteral("recNo"));
        TClientDataSet &source = this->CopyDataset();
        struct TCloseCopy
        {
            TClientDataSet &Ds;
            ~TCloseCopy() { Ds.Close(); }
        } closeCopy{source};
        if (source.IsEmpty())
            throw Exception(QStringLiteral("Record Not Found."));
        const bool hasJE = !F(source, "JERecord_LinkNo")->IsNull();
        bool byBranch = false;
        QString jeRemarks;
        if (hasJE) {
            fDMJE->LoadJE(F(source, "JERecord_LinkNo")->AsLargeInt());
            TClientDataSet &je = *fDMJE->MainQueryDataset();
            byBranch = F(je, "postedByBranch")->AsString() == u"Y";
            jeRemarks = F(je, "remarks")->AsString();
            const QString jeNo = F(je, "JERecordNo")->AsString();
            if (!byBranch && AllowBranch == 3)
                throw Exception(Misc::FormatTabArgs(
                    QStringLiteral("Recurring Journal Entry # %1  was not entered as a multi-balance sheet Journal Entry "
                                   "and your current settings indicate that your system is set up for multiple balance "
                                   "sheets.  The entry will need to be voided and re-created before continuing."),
                    jeNo));
            if (byBranch && AllowBranch != 3)
                throw Exception(Misc::FormatTabArgs(
                    QStringLiteral("Recurring Journal Entry # %1  was entered as a multi-balance sheet Journal Entry and "
                                   "your current settings indicate that your system is set up for single balance sheet. "
                                   " The entry will need to be voided and re-created before continuing."),
                    jeNo));
        }
        const qint64 number = NewPayable(-1);
        TClientDataSet &p = *this->MainQueryDataset();
        F(p, "PayableStatus_LinkNo")->SetAsInteger(StatusToBePaid);
        for (const char *name : {"Amount", "Profile_LinkNo", "Remarks", "PayableGroup"})
            F(p, name)->SetValue(F(source, name)->Value());
        F(p, "CreationDate")->SetAsDateTime(CreationDate);
        F(p, "PayableDate")->SetAsDateTime(PayableDate);
        p.Post();
        if (hasJE) {
            BindJE();
            const qint64 jeNo =
                fDMJE->InsertJE(*m_je, 1, CreationDate.date(), jeRemarks, byBranch, 0, number);
            TClientDataSet &lines = fDMJE->JEDtlCDS();
            for (lines.First(); !lines.Eof(); lines.Next()) {
                TField *branch = F(lines, "branch_LinkNo");
                fDMJE->InsertJEDtl(*m_jeDtl, jeNo, F(lines, "GL_LinkNo")->AsInteger(),
                                   branch->IsNull() ? -1 : branch->AsInteger(), Cents(lines, "debitAmount"),
                                   Cents(lines, "creditAmount"));
            }
        }
        this->ApplyUpdates(QStringLiteral("Generate Recurring Payable"));
        return number;
    }

    // Paid by PaymentNo; saved at once.
    void UpdatePayableStatus(qint64 PayableNo, qint64 PaymentNo)
    {
        this->LoadRecord(PayableNo, QStringLiteral("RecNo"), false);
        TClientDataSet &p = *this->MainQueryDataset();
        if (p.IsEmpty())
            throw Exception(QStringLiteral("Record Not Found."));
        p.Edit();
        F(p, "Payment_LinkNo")->SetAsLargeInt(PaymentNo);
        F(p, "PayableStatus_LinkNo")->SetAsInteger(StatusPaid);
        p.Post();
        this->ApplyUpdates(QStringLiteral("Update Payable Status"));
    }

    bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo)
    {
        return this->CallServer(QStringLiteral("TDMLocalPayable.CheckDupeInvoiceRef"), [&] {
            if (auto *server = dynamic_cast<TdmServerPayableMethods *>(this->LocalAppServer()))
                return server->CheckDupeInvoiceRef(InvoiceRef, ProfileNo, PayableNo);
            return TransportValues::ToBoolean(this->Channel().Call(
                QStringLiteral("CheckDupeInvoiceRef"),
                TTransportValues{TransportValues::FromText(InvoiceRef), TransportValues::FromInt64(ProfileNo),
                                 TransportValues::FromInt64(PayableNo)}));
        });
    }

    void RunQuery() override
    {
        m_jeDtl->SetDataSetField(nullptr);
        m_je->SetDataSetField(nullptr);
        TBase::RunQuery();
        BindJE();
    }

protected:
    TPayableClientModule(TDMAppServerClient *ParamDMAppServerClient, const QString &JEName, const QString &LinesName)
        : TBase(ParamDMAppServerClient), m_jeName(JEName), m_linesName(LinesName),
          m_je(std::make_unique<TVESKOClientDataSet>()), m_jeDtl(std::make_unique<TVESKOClientDataSet>())
    {
    }

private:
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }
    static qint64 Cents(TDataSet &Ds, const char *Name)
    {
        TField *f = F(Ds, Name);
        return f->IsNull() ? 0 : f->AsLargeInt();
    }

    void BindJE()
    {
        TClientDataSet *p = this->MainQueryDataset();
        if (!p || !p->Active())
            return;
        TField *je = p->FindField(m_jeName);
        if (!je)
            return;
        m_je->SetDataSetField(static_cast<TDataSetField *>(je));
        if (TField *lines = m_je->FindField(m_linesName))
            m_jeDtl->SetDataSetField(static_cast<TDataSetField *>(lines));
    }

    const QString m_jeName;
    const QString m_linesName;
    std::unique_ptr<TClientDataSet> m_je;
    std::unique_ptr<TClientDataSet> m_jeDtl;
    std::unique_ptr<TJEModule> fDMJE;
};
