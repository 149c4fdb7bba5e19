/*
 * Fills a new branch row with its starting values and rebuilds the branch lists after a save. The
 * next numbers are worked out on a clone of the dataset, so the row being inserted is not
 * disturbed.
 */
#include "setup/client/TDMLocalBranch.h"

#include "platform/dataset/ClientDataSet.h"
#include "setup/client/LoginSettings.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalBranch, "")

namespace
{
// Gives one text to several fields. Each name must exist in the dataset, as the field found is
// used at once.
void SetTexts(TClientDataSet &Row, std::initializer_list<const char *> Fields, const QString &Value)
{
    for (const char *f : Fields)
        Row.FieldByName(QString::fromLatin1(f))->SetAsString(Value);
}

// The values of Field over the stored rows, in ascending order (the row
// being inserted is not stored yet).
QList<int> SortedValues(TClientDataSet &BranchCDS, const QString &Field)
{
    TClientDataSet clone;
    // The clone has its own index and position; moving through BranchCDS itself would leave the
    // row being inserted.
    clone.CloneCursor(&BranchCDS, true);
    clone.SetIndexFieldNames(Field);
    QList<int> values;
    for (clone.First(); !clone.Eof(); clone.Next())
        if (!clone.FieldByName(Field)->IsNull())
            values << clone.FieldByName(Field)->AsInteger();
    return values;
}
} // namespace

// BranchCDS must already be inserting the row. The routine only sets fields and leaves posting to
// the caller.
void TDMLocalBranch::SetNewBranchDefaults(TClientDataSet &BranchCDS)
{
    int branchNo = 0;
    // Finds the lowest free number from 0: 0, 1, 3 gives 2, and 1, 2 gives 0. It stops at the
    // first gap, which works only because the values are ascending.
    for (int n : SortedValues(BranchCDS, QStringLiteral("BranchNo"))) {
        if (n > branchNo)
            break;
        branchNo = n + 1;
    }
    const QList<int> sortNos = SortedValues(BranchCDS, QStringLiteral("SortNo"));
    BranchCDS.FieldByName(QStringLiteral("BranchNo"))->SetAsInteger(branchNo);
    // Unlike the branch number, gaps are not filled: 10 and 20 give 21.
    BranchCDS.FieldByName(QStringLiteral("SortNo"))->SetAsInteger(sortNos.isEmpty() ? 1 : sortNos.last() + 1);
    BranchCDS.FieldByName(QStringLiteral("VoucherInvoiceNextNo"))->SetAsInteger(1);
    const QString no = QStringLiteral("N"), yes = QStringLiteral("Y"), fee = QStringLiteral("Agency Fee");

    SetTexts(BranchCDS, {"DefaultPrintInvOnly", "DEFAULTITININVTEXTFORMAT"}, no);
    SetTexts(BranchCDS, {"DEFAULTINVINCLDSUM", "DEFAULTINVPREVBEFPRINT", "DEFAULTINVPRINTSPGRAPHICS"}, yes);

    // The as-line switches start at "N" except INVPRINTSFASLINE, which is set to "Y" just below;
    // the ITIN group follows the same split.
    SetTexts(BranchCDS,
             {"INVUSEGLOBALHEADER", "INVUSEGLOBALREMARKS", "INVUSEGLOBALSETTINGS", "INVPRINTINVONLY", "INVHIDEVENNAME",
              "INVHIDERESTOTALS", "INVPRINTAIRASLINE", "INVPRINTHOTELASLINE", "INVPRINTCARASLINE",
              "INVPRINTCRUISEASLINE", "INVPRINTINSASLINE", "INVPRINTMISCASLINE", "INVPRINTRAILASLINE",
              "INVPRINTTOURASLINE", "INVPRINTTRANSASLINE"},
             no);
    SetTexts(BranchCDS, {"INVINCLUDESUMM", "INVPREVBEFOREPRINT", "INVPRINTGRAPHICS", "INVPRINTSFASLINE"}, yes);
    SetTexts(BranchCDS, {"INVSERVICEFEELABEL"}, fee);

    SetTexts(BranchCDS,
             {"ITINUSEGLOBALHEADER", "ITINUSEGLOBALREMARKS", "ITINUSEGLOBALSETTINGS", "ITININCREMARKS",
              "ITINHIDEVENNAME", "ITINHIDERESTOTALS", "ITINPRINTAIRASLINE", "ITINPRINTHOTELASLINE",
              "ITINPRINTCARASLINE", "ITINPRINTCRUISEASLINE", "ITINPRINTINSASLINE", "ITINPRINTMISCASLINE",
              "ITINPRINTRAILASLINE", "ITINPRINTTOURASLINE", "ITINPRINTTRANSASLINE"},
             no);
    // The format and language fields hold numbers, so they are set one by one and not through
    // SetTexts.
    BranchCDS.FieldByName(QStringLiteral("ITINFORMAT"))->SetAsInteger(1);
    SetTexts(BranchCDS, {"ITINPRINTGRAPHICS", "ITINPRINTSFASLINE"}, yes);
    SetTexts(BranchCDS, {"ITINSERVICEFEELABEL"}, fee);

    SetTexts(BranchCDS,
             {"TRIPSTMTUSEGLOBALHEADER", "TRIPSTMTUSEGLOBALREMARKS", "TRIPSTMTUSEGLOBALSETTINGS",
              "TRIPSTMTINCSPDETAILS", "TRIPSTMTINCREMARKS"},
             no);
    SetTexts(BranchCDS, {"TRIPSTMTINCUNAPPBAL", "TRIPSTMTINCUNAPPVOUCH"}, yes);

    SetTexts(BranchCDS,
             {"RCPTUSEGLOBALHEADER", "RCPTUSEGLOBALREMARKS", "RCPTUSEGLOBALSETTINGS", "RCPTINCREMINVOUCH",
              "RCPTINCREMINPAYMENT", "TRIPPROPUSEGLOBALHEADER", "TRIPPROPUSEGLOBALREMARKS",
              "TRIPPROPUSEGLOBALSETTINGS"},
             no);
    BranchCDS.FieldByName(QStringLiteral("TRIPPROPFORMAT"))->SetAsInteger(1);
    BranchCDS.FieldByName(QStringLiteral("INVLANGUAGE"))->SetAsInteger(1);

    SetTexts(BranchCDS, {"INVSHOWAGENCYCURR", "INVSHOWVENDORCURR", "INVSHOWCLIENTCURR"}, yes);
    SetTexts(BranchCDS, {"DISPLAYINVZEROBAL"}, no);
}

qint64 TDMLocalBranch::ApplyUpdates(const QString &FormName)
{
    // Saving comes first because BuildBranchList reads the branches again and would otherwise list
    // the old rows. If the save throws, the lists stay as they were.
    const qint64 result = TDMBaseLocalDSProvider::ApplyUpdates(FormName);
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildBranchList);
    return result;
}
