/*
 * Loads branches with their nested print defaults and prepares a newly inserted branch.
 * SetNewBranchDefaults picks the numbers and flags for the branch row, posts it, moves the main
 * dataset to that branch and then calls BranchCDSAfterInsert, which adds the row of print
 * defaults. RunQuery must have bound the nested dataset before this.
 */
#include "setup/client/TDMLocalNewBranch.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>

VESKO_REGISTER_CLIENT_DM(TDMLocalNewBranch)

namespace
{
// The printing defaults of a new branch: Y/N flags by name, the rest "N".
const char *const kYes[] = {"INVINCLUDESUMM",      "INVPREVBEFOREPRINT",    "INVPRINTGRAPHICS",   "INVPRINTSFASLINE",
                            "ITINPRINTGRAPHICS",   "ITINPRINTSFASLINE",     "TRIPSTMTINCUNAPPBAL", "TRIPSTMTINCUNAPPVOUCH",
                            "INVSHOWAGENCYCURR",   "INVSHOWVENDORCURR",     "INVSHOWCLIENTCURR"};
// Left unset for a new branch.
const char *const kUnset[] = {"TRIPPROPREMARKS"};
} // namespace

TDMLocalNewBranch::TDMLocalNewBranch(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_itinInvDefaults(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewBranch::~TDMLocalNewBranch()
{
    m_itinInvDefaults->Close();
}

void TDMLocalNewBranch::RunQuery()
{
    m_itinInvDefaults->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    m_itinInvDefaults->SetDataSetField(
        static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("ItinInvDefaults"))));
}

void TDMLocalNewBranch::SetNewBranchDefaults(TClientDataSet &BranchCDS)
{
    TClientDataSet others;
    // A cloned cursor does the walking, so BranchCDS stays on the row being inserted and keeps its
    // own index.
    others.CloneCursor(&BranchCDS, true);
    others.SetIndexFieldNames(QStringLiteral("BranchNo"));
    int branchNo = 0;
    int sortNo = 0;
    bool gapFound = false;
    for (others.First(); !others.Eof(); others.Next()) {
        TField *no = others.FieldByName(QStringLiteral("BranchNo"));
        if (no->IsNull())
            continue;
        // Finds the lowest free number by walking in BranchNo order. Branches 0, 1 and 3 raise
        // branchNo to 1, then 2; 3 is above 2, so the gap is found and 2 is used. With no branches
        // the result is 0.
        if (!gapFound) {
            if (no->AsInteger() > branchNo)
                gapFound = true;
            else
                branchNo = no->AsInteger() + 1;
        }
        // Runs for every numbered row, even after the gap is found, because the highest SortNo may
        // be on any of them. Sort numbers 10, 30 and 20 give the new branch 31.
        sortNo = std::max(sortNo, others.FieldByName(QStringLiteral("SortNo"))->AsInteger());
    }
    others.Close();
    BranchCDS.FieldByName(QStringLiteral("BranchNo"))->SetAsInteger(branchNo);
    BranchCDS.FieldByName(QStringLiteral("SortNo"))->SetAsInteger(sortNo + 1);
    BranchCDS.FieldByName(QStringLiteral("VoucherInvoiceNextNo"))->SetAsInteger(1);
    for (const char *name : {"DefaultPrintInvOnly", "DefaultItinInvTextFormat"})
        BranchCDS.FieldByName(QString::fromLatin1(name))->SetAsString(QStringLiteral("N"));
    for (const char *name : {"DefaultInvIncldSum", "DefaultInvPrevBefPrint", "DefaultInvPrintSPGraphics", "IsActive"})
        BranchCDS.FieldByName(QString::fromLatin1(name))->SetAsString(QStringLiteral("Y"));
    // Post stores the row with its new number before the main dataset is searched for it; Edit
    // then lets the caller go on changing it.
    BranchCDS.Post();
    BranchCDS.Edit();
    TClientDataSet &main = *MainQueryDataset();
    // The nested defaults belong to the current main row, so the cursor must be on the new branch
    // before one is added. IsEmpty is tested too, since an empty dataset can read as branch 0 and
    // look like a match.
    if (main.FieldByName(QStringLiteral("BranchNo"))->AsInteger() != branchNo || main.IsEmpty())
        for (main.First(); !main.Eof(); main.Next())
            if (main.FieldByName(QStringLiteral("BranchNo"))->AsInteger() == branchNo)
                break;
    BranchCDSAfterInsert(main);
}

void TDMLocalNewBranch::BranchCDSAfterInsert(TClientDataSet &DataSet)
{
    TClientDataSet &defaults = *m_itinInvDefaults;
    defaults.Append();
    for (int i = 0; i < defaults.FieldCount(); ++i) {
        TField *f = defaults.Fields(i);
        const QString name = f->FieldName().toUpper();
        // A size of one marks the Y/N flags; labels, formats and other fields are passed over here
        // and some are set below.
        if (f->Size() != 1)
            continue;
        // Names are compared in upper case, as the lists are written. A field in kUnset keeps no
        // value, one in kYes gets "Y" and any other flag "N".
        const bool unset = std::any_of(std::begin(kUnset), std::end(kUnset),
                                       [&](const char *n) { return name == QLatin1String(n); });
        if (unset)
            continue;
        const bool yes = std::any_of(std::begin(kYes), std::end(kYes), [&](const char *n) { return name == QLatin1String(n); });
        f->SetAsString(yes ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    // Ties the defaults row to its branch, using the number of the main row the caller has
    // positioned.
    defaults.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsLargeInt(DataSet.FieldByName(QStringLiteral("BranchNo"))->AsInteger());
    defaults.FieldByName(QStringLiteral("INVSERVICEFEELABEL"))->SetAsString(QStringLiteral("Agency Fee"));
    defaults.FieldByName(QStringLiteral("ITINSERVICEFEELABEL"))->SetAsString(QStringLiteral("Agency Fee"));
    defaults.FieldByName(QStringLiteral("ITINFORMAT"))->SetAsInteger(1);
    defaults.FieldByName(QStringLiteral("TRIPPROPFORMAT"))->SetAsInteger(1);
    defaults.FieldByName(QStringLiteral("INVLANGUAGE"))->SetAsInteger(1);
    defaults.Post();
}
