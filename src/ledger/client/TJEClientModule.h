#pragma once

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/TClientPrompt.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "ledger/server/TdmServerNewJEMethods.h"
#include "platform/dataset/ClientDataSet.h"
#include "setup/client/TDMLocalGLSetup.h"

#include <QDate>
#include <QDateTime>

#include <memory>

// One journal entry as a header row with its nested lines: load, start,
// copy (optionally reversed, with a new amount for the bank line), lines
// written under the debit/credit and branch rules, entries and lines
// appended to another module's datasets, the void of the latest
// end-of-period or year-end entry, and posting. Both generations of the
// journal-entry client module are this one over their own base: the newer
// over the update dataset ("JEDtl" lines), the first over the provider
// ("JEDtlQuery" lines, 32-bit entry numbers in its server calls).
template <class TBase> class TJEClientModule : public TBase
{
public:
    // The void's questions go here.
    TClientPrompt Prompt;

    ~TJEClientModule() override { m_jeDtl->SetDataSetField(nullptr); }

    // The lines of the loaded entry, ordered by indexNo.
    TClientDataSet &JEDtlCDS() { return *m_jeDtl; }

    qint64 LoadJE(qint64 RecNo)
    {
        const qint64 result = this->LoadRecord(RecNo, QStringLiteral("RecNo"), false);
        m_jeDtl->SetDataSetField(static_cast<TDataSetField *>(F(*this->MainQueryDataset(), m_linesName)));
        m_jeDtl->SetIndexFieldNames(QStringLiteral("indexNo"));
        return result;
    }

    // The entry is dated JEDate, or today when JEDate is null.
    qint64 NewJE(int JEType, const QDate &JEDate, bool UseDummyRecNo)
    {
        const qint64 number = LoadJE(UseDummyRecNo ? -1 : -2);
        TClientDataSet &je = *this->MainQueryDataset();
        F(je, "JERecordNo")->SetAsLargeInt(number);
        F(je, "JEType_LinkNo")->SetAsInteger(JEType);
        F(je, "creationDate")->SetAsDate(JEDate.isValid() ? JEDate : QDate::currentDate());
        F(je, "postedByBranch")->SetAsString(QStringLiteral("N"));
        je.Post();
        return number;
    }

    // Needs the header NewJE started; leaves it in edit state.
    void CopyJE(qint64 JENo, bool ReverseCopy, qint32 BankGLNo, qint64 PromptAmount)
    {
        this->CopyRecord(JENo, QStringLiteral("RecNo"));
        TClientDataSet &source = this->CopyDataset();
        TClientDataSet &je = *this->MainQueryDataset();
        je.Edit();
        for (const char *name : {"JEType_LinkNo", "code", "remarks"})
            F(je, name)->SetValue(F(source, name)->Value());
        if (TClientDataSet *lines = static_cast<TDataSetField *>(F(source, m_linesName))->NestedDataSet())
            CopyJEDtls(*lines, ReverseCopy, BankGLNo, PromptAmount);
    }

    void CopyJEDtls(TClientDataSet &CopyFromJEDtlCDS, bool ReverseCopy, qint32 BankGLNo, qint64 PromptAmount)
    {
        const qint64 sign = ReverseCopy ? -1 : 1;
        bool promptUsed = false;
        const int lineCount = CopyFromJEDtlCDS.RecordCount();
        for (CopyFromJEDtlCDS.First(); !CopyFromJEDtlCDS.Eof(); CopyFromJEDtlCDS.Next()) {
            TClientDataSet &src = CopyFromJEDtlCDS;
            const qint32 glNo = F(src, "GL_LinkNo")->AsInteger();
            const qint32 branch = F(src, "branch_LinkNo")->IsNull() ? -1 : F(src, "branch_LinkNo")->AsInteger();
            qint64 debit = 0, credit = 0;
            // The bank line, and in a two-line entry the line after it,
            // take the new amount.
            const bool bankLine = !promptUsed && BankGLNo != 0 && glNo == BankGLNo;
            if (bankLine || (promptUsed && lineCount == 2)) {
                const qint64 amount = PromptAmount < 0 ? -PromptAmount : PromptAmount;
                if (Cents(src, "debitAmount") > 0)
                    debit = amount * sign;
                else
                    credit = amount * sign;
                promptUsed = true;
            } else {
                debit = Cents(src, "debitAmount") * sign;
                credit = Cents(src, "creditAmount") * sign;
            }
            SaveJEDtl(glNo, F(src, "GLName")->AsString(), branch, debit, credit, F(src, "remarks")->AsString(),
                      F(src, "JEDtlGroup")->AsString(), true, F(src, "indexNo")->AsInteger());
        }
    }

    // Writes one line into CDS. The caller's amounts come back after the
    // sign rule: a negative amount moves to the other side as positive.
    void SaveJEDtlToCDS(TClientDataSet &CDS, qint32 GLNo, const QString &GLName, qint32 BranchNo, qint64 &DebitAmt,
                        qint64 &CreditAmt, const QString &Remarks, const QString &JEDtlGroup, bool IsNew, int IndexNo)
    {
        if (!IsNew)
            CDS.Edit();
        else if (CDS.State() != dsInsert)
            CDS.Append();
        if (F(CDS, "JERecord_LinkNo")->IsNull()) {
            F(CDS, "JERecord_LinkNo")->SetAsLargeInt(F(*this->MainQueryDataset(), "JERecordNo")->AsLargeInt());
            const qint64 detailNo = this->RecNoIndex();
            F(CDS, "JEDetailNo")->SetAsLargeInt(detailNo);
            if (IndexNo == -1)
                F(CDS, "indexNo")->SetAsInteger(int(-detailNo));
        }
        if (IndexNo != -1)
            F(CDS, "indexNo")->SetAsInteger(IndexNo);
        F(CDS, "GL_LinkNo")->SetAsInteger(GLNo);
        F(CDS, "GLName")->SetAsString(GLName);
        if (DebitAmt < 0) {
            CreditAmt = -DebitAmt;
            DebitAmt = 0;
        } else if (CreditAmt < 0) {
            DebitAmt = -CreditAmt;
            CreditAmt = 0;
        }
        if (DebitAmt > 0) {
            F(CDS, "debitAmount")->SetAsLargeInt(DebitAmt);
            F(CDS, "creditAmount")->Clear();
        } else {
            F(CDS, "creditAmount")->SetAsLargeInt(CreditAmt);
            F(CDS, "debitAmount")->Clear();
        }
        TField *branch = F(CDS, "branch_LinkNo");
        if (BranchNo == -1) {
            branch->Clear();
        } else if (GLNo >= GL_BalSheet_Min() && GLNo <= GL_BalSheet_Max()) {
            // Balance-sheet lines keep a branch only with multiple balance sheets.
            auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&this->DMAppServerClient());
            const QString allow = settings->GetGlobalSetting(1, AllowBranchSetting, QString());
            if (Misc::StrToInt32(allow) == MultipleBalanceSheets)
                branch->SetAsInteger(BranchNo);
            else
                branch->Clear();
        } else {
            branch->SetAsInteger(BranchNo);
        }
        if (Remarks.isEmpty())
            F(CDS, "remarks")->Clear();
        else
            F(CDS, "remarks")->SetAsString(Remarks);
        F(CDS, "JEDtlGroup")->SetAsString(JEDtlGroup);
        CDS.Post();
    }

    void SaveJEDtl(qint32 GLNo, const QString &GLName, qint32 BranchNo, qint64 &DebitAmt, qint64 &CreditAmt,
                   const QString &Remarks, const QString &JEDtlGroup, bool IsNew, int IndexNo)
    {
        SaveJEDtlToCDS(*m_jeDtl, GLNo, GLName, BranchNo, DebitAmt, CreditAmt, Remarks, JEDtlGroup, IsNew, IndexNo);
    }

    // Appends a header to another module's JE dataset; returns its
    // provisional key. PaymentNo / PayableNo 0 leave the link empty.
    qint64 InsertJE(TClientDataSet &JECDS, int JEType, const QDate &CreateDate, const QString &Remarks,
                    bool PostByBranch, qint64 PaymentNo, qint64 PayableNo)
    {
        const qint64 number = this->RecNoIndex();
        JECDS.Insert();
        F(JECDS, "JERecordNo")->SetAsLargeInt(number);
        F(JECDS, "JEType_LinkNo")->SetAsInteger(JEType);
        F(JECDS, "creationDate")->SetAsDate(CreateDate);
        F(JECDS, "remarks")->SetAsString(Remarks);
        F(JECDS, "code")->Clear();
        F(JECDS, "postDate")->Clear();
        F(JECDS, "postedByBranch")->SetAsString(PostByBranch ? QStringLiteral("Y") : QStringLiteral("N"));
        for (auto [name, value] : {std::pair{"paymentNo", PaymentNo}, std::pair{"payableNo", PayableNo}}) {
            if (value != 0)
                F(JECDS, name)->SetAsLargeInt(value);
            else
                F(JECDS, name)->Clear();
        }
        JECDS.Post();
        return number;
    }

    // Appends a line to another module's line dataset; nothing for two zeros.
    void InsertJEDtl(TClientDataSet &JEDtlCDS, qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt,
                     qint64 CreditAmt)
    {
        if (DebitAmt == 0 && CreditAmt == 0)
            return;
        JEDtlCDS.Insert();
        F(JEDtlCDS, "JERecord_LinkNo")->SetAsLargeInt(JENo);
        const qint64 detailNo = this->RecNoIndex();
        F(JEDtlCDS, "JEDetailNo")->SetAsLargeInt(detailNo);
        F(JEDtlCDS, "indexNo")->SetAsInteger(int(-detailNo));
        if (BranchNo == -1)
            F(JEDtlCDS, "branch_LinkNo")->Clear();
        else
            F(JEDtlCDS, "branch_LinkNo")->SetAsInteger(BranchNo);
        F(JEDtlCDS, "GL_LinkNo")->SetAsInteger(GL_No);
        qint64 debit = DebitAmt, credit = CreditAmt;
        if (CreditAmt < 0) {
            debit = -CreditAmt;
            credit = 0;
        } else if (DebitAmt < 0) {
            credit = -DebitAmt;
            debit = 0;
        }
        F(JEDtlCDS, "creditAmount")->SetAsLargeInt(credit);
        F(JEDtlCDS, "debitAmount")->SetAsLargeInt(debit);
        JEDtlCDS.Post();
    }

    // Asks, then voids the latest entry of the type (2 end of period, any
    // other year end); a posted entry needs a second Yes.
    void VoidJE(int JeTypeNo)
    {
        QDateTime fromDate, toDate;
        bool isPosted = false;
        const QString label = QStringLiteral("TDMLocalJE.VoidJE");
        this->CallServer(label, [&] {
            if (auto *server = dynamic_cast<TdmServerNewJEMethods *>(this->LocalAppServer())) {
                server->CheckVoidJE(JeTypeNo, fromDate, toDate, isPosted);
                return;
            }
            TTransportValues args{TransportValues::FromInt32(JeTypeNo), TransportValues::FromDateTime(QDateTime()),
                                  TransportValues::FromDateTime(QDateTime()), TransportValues::FromBoolean(false)};
            this->Channel().Call(QStringLiteral("CheckVoidJE"), args);
            fromDate = TransportValues::ToDateTime(args[1]);
            toDate = TransportValues::ToDateTime(args[2]);
            isPosted = TransportValues::ToBoolean(args[3]);
        });
        const QString question =
            JeTypeNo == 2 ? Misc::FormatTabArgs(QStringLiteral("Void End-Of-Period %1 - %2?"),
                                                ShortDate(fromDate) + QLatin1Char('\t') + ShortDate(toDate))
                          : Misc::FormatTabArgs(QStringLiteral("Void Year-End %1?"), ShortDate(toDate));
        if (!Prompt.Ask(TClientPrompt::pkWarningYesNo, question))
            return;
        if (isPosted && !Prompt.Ask(TClientPrompt::pkConfirmYesNo, QStringLiteral("Items Have Been Posted, Continue?")))
            return;
        this->CallServerOnce(label, [&](const QString &onceKey) {
            if (auto *server = dynamic_cast<TdmServerNewJEMethods *>(this->LocalAppServer())) {
                server->VoidJE(JeTypeNo);
                return;
            }
            this->Channel().Call(QStringLiteral("VoidJE"), TTransportValues{TransportValues::FromInt32(JeTypeNo)},
                                 onceKey);
        });
    }

    int PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly)
    {
        auto work = [&](const QString &onceKey) -> int {
            if (auto *server = dynamic_cast<TdmServerNewJEMethods *>(this->LocalAppServer()))
                return server->PostJournalEntries(AsOfDate, CountOnly, -1);
            return TransportValues::ToInt32(this->Channel().Call(
                QStringLiteral("PostJournalEntries"),
                TTransportValues{TransportValues::FromDateTime(AsOfDate), TransportValues::FromBoolean(CountOnly),
                                 m_wideRecNo ? TransportValues::FromInt64(-1) : TransportValues::FromInt32(-1)},
                onceKey));
        };
        const QString label = QStringLiteral("TDMLocalJE.PostJournalEntries");
        // Counting changes nothing and may simply be repeated.
        if (CountOnly)
            return this->CallServer(label, [&] { return work(QString()); });
        return this->CallServerOnce(label, work);
    }

    qint32 GL_BalSheet_Min()
    {
        LoadBalSheetRange();
        return fGL_BalSheet_Min;
    }
    qint32 GL_BalSheet_Max()
    {
        LoadBalSheetRange();
        return fGL_BalSheet_Max;
    }

    void RunQuery() override
    {
        m_jeDtl->SetDataSetField(nullptr);
        TBase::RunQuery();
    }

protected:
    // LinesName: the nested dataset of the lines. WideRecNo: the server
    // takes 64-bit entry numbers.
    TJEClientModule(TDMAppServerClient *ParamDMAppServerClient, const QString &LinesName, bool WideRecNo)
        : TBase(ParamDMAppServerClient), m_linesName(LinesName), m_wideRecNo(WideRecNo),
          m_jeDtl(std::make_unique<TVESKOClientDataSet>())
    {
    }

private:
    // Setting 29 of the program: 3 keeps branches on balance-sheet lines.
    static constexpr int AllowBranchSetting = 29;
    static constexpr int MultipleBalanceSheets = 3;

    static TField *F(TDataSet &Ds, const QString &Name) { return Ds.FieldByName(Name); }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }
    static qint64 Cents(TDataSet &Ds, const char *Name)
    {
        TField *f = F(Ds, Name);
        return f->IsNull() ? 0 : f->AsLargeInt();
    }
    static QString ShortDate(const QDateTime &Value)
    {
        return Value.date().toString(TFormatSettings::Current().ShortDateFormat);
    }

    void LoadBalSheetRange()
    {
        if (fGL_BalSheet_Min != 0 && fGL_BalSheet_Max != 0)
            return;
        auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(&this->DMAppServerClient());
        setup->RefreshGLSetupCDS();
        fGL_BalSheet_Min = setup->GL_BalSheet_Min;
        fGL_BalSheet_Max = setup->GL_BalSheet_Max;
    }

    const QString m_linesName;
    const bool m_wideRecNo;
    std::unique_ptr<TClientDataSet> m_jeDtl;
    qint32 fGL_BalSheet_Min = 0;
    qint32 fGL_BalSheet_Max = 0;
};
