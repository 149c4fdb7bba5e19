/*
 * Describes a journal entry and its lines as nested field definitions for the update module it
 * inherits, and answers the void and posting calls with fixed results. A test runs the TableSQL
 * statements and calls Register before the module is requested by name. Test and module then talk
 * through static members: the test sets Posted beforehand and reads the counters and last
 * arguments afterwards.
 */
#pragma once

#include "framework/server/ServerModuleFactory.h"
#include "ledger/server/TdmServerNewJEMethods.h"
#include "support/StandInUpdateModule.h"

// The journal-entry server module's stand-in: an entry with its nested
// lines over the test tables SI_JE and SI_JEDTL; the void and posting are
// counted, not carried out.
class TdmStandInNewJE : public TStandInUpdateModule, public TdmServerNewJEMethods
{
public:
    static inline bool Posted = false;
    // Static, so the counts outlive each module instance. Nothing in this class resets them; a
    // test must zero them itself or compare differences.
    static inline int CheckCalls = 0, VoidCalls = 0, PostCalls = 0;
    static inline bool LastCountOnly = false;
    static inline qint64 LastJERecNo = 0;

    QString ClassName() const override { return QStringLiteral("TdmServerNewJE"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        // Names the base class directly, so its definitions come first and the entry's table, key
        // and fields are added on top.
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        AddJEDefs(Defs);
    }
    // Payment: the payment's key, whose entry this is nested under.
    static void AddJEDefs(TVeskoFieldDefs &Defs, TVeskoFieldDef *Payment = nullptr)
    {
        Defs.TableName = QStringLiteral("SI_JE");
        Defs.TableAlias = QStringLiteral("J");
        // Kept because the nested lines below link their JERecord_LinkNo to this key. Entries and
        // lines both draw their numbers from SI_GEN.
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("JERecordNo"), QStringLiteral("SI_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.Add(QStringLiteral("JEType_LinkNo"), ftInteger);
        Defs.AddString(QStringLiteral("code"), 10);
        Defs.Add(QStringLiteral("creationDate"), ftDate);
        Defs.Add(QStringLiteral("postDate"), ftDate);
        Defs.AddString(QStringLiteral("remarks"), 512);
        Defs.AddString(QStringLiteral("postedByBranch"), 1);
        // Nested under a payment, paymentNo is a relation that follows the payment's key; standing
        // alone, it is an ordinary number field. The column exists either way.
        if (Payment)
            Defs.AddRelation(QStringLiteral("paymentNo"), Payment);
        else
            Defs.Add(QStringLiteral("paymentNo"), ftLargeint);
        Defs.Add(QStringLiteral("payableNo"), ftLargeint);
        TVeskoFieldDefs *lines = Defs.AddChild(QStringLiteral("JEDtl"));
        lines->TableName = QStringLiteral("SI_JEDTL");
        lines->TableAlias = QStringLiteral("JD");
        lines->AddGeneratorField(QStringLiteral("JEDetailNo"), QStringLiteral("SI_GEN"));
        lines->AddRelation(QStringLiteral("JERecord_LinkNo"), key);
        lines->AddAgencyLinkNo();
        lines->Add(QStringLiteral("indexNo"), ftInteger);
        lines->Add(QStringLiteral("GL_LinkNo"), ftInteger);
        lines->AddString(QStringLiteral("GLName"), 80);
        lines->Add(QStringLiteral("branch_LinkNo"), ftInteger);
        lines->Add(QStringLiteral("debitAmount"), ftLargeint);
        lines->Add(QStringLiteral("creditAmount"), ftLargeint);
        lines->AddString(QStringLiteral("remarks"), 80);
        lines->AddString(QStringLiteral("JEDtlGroup"), 128);
    }

    void CheckVoidJE(int, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted) override
    {
        ++CheckCalls;
        // The same first quarter of 2026 is reported for whatever entry is asked about; only the
        // posted flag can be varied, through Posted.
        FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        ToDate = QDateTime(QDate(2026, 3, 31), QTime(0, 0), Qt::UTC);
        IsPosted = Posted;
    }
    void VoidJE(int) override { ++VoidCalls; }
    int PostJournalEntries(const QDateTime &, bool CountOnly, qint64 JERecNo) override
    {
        // The result is 7 whether the call counts or posts, so a test tells the two apart by
        // LastCountOnly and not by the number returned.
        ++PostCalls;
        LastCountOnly = CountOnly;
        LastJERecNo = JERecNo;
        return 7;
    }

    static QStringList TableSQL()
    {
        // Column names and string lengths mirror AddJEDefs, for example remarks with 512
        // characters on the entry but 80 on a line. A field added there needs its column here too.
        return {QStringLiteral("create sequence SI_GEN"),
                QStringLiteral("create table SI_JE (JERecordNo bigint not null primary key, Agency_LinkNo bigint not null, "
                               "JEType_LinkNo integer, code varchar(10), creationDate date, postDate date, "
                               "remarks varchar(512), postedByBranch varchar(1), paymentNo bigint, payableNo bigint)"),
                QStringLiteral("create table SI_JEDTL (JEDetailNo bigint not null primary key, Agency_LinkNo bigint not null, "
                               "JERecord_LinkNo bigint not null, indexNo integer, GL_LinkNo integer, GLName varchar(80), "
                               "branch_LinkNo integer, debitAmount bigint, creditAmount bigint, "
                               "remarks varchar(80), JEDtlGroup varchar(128))")};
    }
    static void Register()
    {
        // Replaces the real module when the program has it: the test's tables are the stand-in's.
        ServerModuleFactory::Register<TdmStandInNewJE>(QStringLiteral("TdmServerNewJE"));
    }
};
