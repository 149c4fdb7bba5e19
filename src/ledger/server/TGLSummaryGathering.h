#pragma once

#include <QStringList>

class TClientDataSet;

// Gathers the accounts of each category under their summary accounts: the
// category rows hold their accounts in GLSummaryCDS, each account with the
// number and name of the summary account whose range holds it (SumGLNo,
// SumGLName, null for none) and an empty GLDetailCDS.
class TGLSummaryGathering
{
public:
    // Per category, in ascending summary number: the summary account's row
    // (its own row when the category has one, else a new one) takes the
    // member accounts into its GLDetailCDS and their amounts into its own;
    // the members leave the category's accounts. Amounts are in cents.
    static void Gather(TClientDataSet &Categories, const QStringList &AmountFields);
};
