/*
 * Supplies the card-merchant rows for the report and writes them to a mail merge file. The column
 * list, the blanking of log-ins and the file's permissions work together here: the file keeps its
 * full layout but leaves out processor log-ins, and it is closed to other users before data goes
 * in.
 */
#include "reconciliation/reports/TDMLocalCCMerchantRep.h"

#include "framework/client/ClientModuleRegistration.h"

#include <QFile>

VESKO_REGISTER_CLIENT_DM(TDMLocalCCMerchantRep, "")

void TDMLocalCCMerchantRep::GetMailmergeFields(QString &Fields)
{
    // AMOUNT is listed twice, first as a string and at the end as Currency under the name
    // AMOUNTINDECIMAL. USERNAME and PWD stay in the list although GetFieldText empties them.
    Fields = QStringLiteral(
        "PAYMENTDATE,AMOUNT:String,FIXEDCCNO,CKCCNO,CkCCNoMasked,PAYMENTNO,PAYTYPE_LINKNO,REMARKS,NAME,DATECLEARED,"
        "CCCODE,CCTYPE_LINKNO,BRANCH_LINKNO,CCPROCESSORTYPE_LINKNO,PROCESSORTYPENAME,RATE,TRANFEE,CCP_PROFILENO,"
        "ccp_profilename,USERNAME,PWD,VESKOREFERENCE,TIMEOUT,PROCESSORTYPEURL,ADDRESS1,ADDRESS2,CITY,STATE,ZIP,"
        "AUTHRESULTMSG,AUTHRESULT,BANK_LINKNO,INVOICENUMBER,INVOICEBRANCH,GLBRANCH_LINKNO,PASSENGERNAME,EXPDATE,"
        "AMOUNT:Currency\\AMOUNTINDECIMAL");
}

void TDMLocalCCMerchantRep::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                         TFieldType ForcedType)
{
    // Processor log-ins are never exported; the columns stay for the importers.
    if (FieldName.compare(QLatin1String("USERNAME"), Qt::CaseInsensitive) == 0 ||
        FieldName.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
        Text.clear();
        return;
    }
    TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}

void TDMLocalCCMerchantRep::GenerateMailmerge(const QString &FileName, TDataSet *Dataset)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    {
        // Creates the file empty and restricts it before the base class writes card numbers into
        // it; setting the permissions only afterwards would leave them readable by others during
        // the export.
        QFile f(FileName);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.setPermissions(ownerOnly);
    }
    TDMLocalBaseReport::GenerateMailmerge(FileName, Dataset);
    // Set once more in case the base class replaced the file instead of rewriting it.
    QFile::setPermissions(FileName, ownerOnly);
}
