/*
 * Fetches the profiles for lists, labels and mail merge, orders them and hangs a traveler view on
 * the current profile. The PrintPassengers parameter decides whether the merge walks profiles or
 * travelers. Field texts come from the profile row in both cases, except the two passenger name
 * parts, which are split from the traveler row.
 */
#include "salesreports/reports/TDMLocalListsLabels.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalListsLabels, "")

TDMLocalListsLabels::TDMLocalListsLabels(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_travelerCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalListsLabels::~TDMLocalListsLabels()
{
    // The view is detached here, before the base class destructor runs.
    m_travelerCDS->SetDataSetField(nullptr);
}

// A missing or null parameter counts as 0. Anything above 0 makes the mail merge walk travelers,
// and 2 also sorts them by name.
int TDMLocalListsLabels::PrintPassengers()
{
    const TParam *p = GetParams().FindParam(QStringLiteral("PrintPassengers"));
    return p && !p->IsNull() ? p->AsInteger() : 0;
}

// Both results are cleared first, so a part that is not found comes back empty. The slash is
// tested before the blank: "DE LA CRUZ/ANA" gives last name "DE LA CRUZ" and first name "ANA".
void TDMLocalListsLabels::SplitPassName(const QString &PassName, QString &First, QString &Last)
{
    First.clear();
    Last.clear();
    const qsizetype slash = PassName.indexOf(u'/');
    if (slash >= 0) {
        Last = PassName.left(slash);
        First = PassName.mid(slash + 1, 255);
        return;
    }
    const QString name = PassName.trimmed();
    // Splits at the first blank only: "MARY ANN SMITH" gives "MARY" and "ANN SMITH".
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0) {
        First = name.left(blank);
        Last = name.mid(blank + 1).trimmed();
    } else {
        Last = name;
    }
}

void TDMLocalListsLabels::RunQuery()
{
    // The traveler view is nested in a profile row, so it lets go before the query replaces those
    // rows.
    m_travelerCDS->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &profiles = *GetMainQueryDataset();
    const TParam *sortBy = GetParams().FindParam(QStringLiteral("SortBy"));
    const int sort = sortBy && !sortBy->IsNull() ? sortBy->AsInteger() : 0;
    // Sort 1 is by zip code, 2 by InterfaceID, and everything else, a missing parameter included,
    // by name. ProfileNo at the end gives equal keys a fixed order.
    CreateIndex(profiles, QStringLiteral("ListOrder"),
                sort == 1   ? QStringLiteral("Zip;Name;ProfileNo")
                : sort == 2 ? QStringLiteral("InterfaceID;ProfileNo")
                            : QStringLiteral("Name;ProfileNo"),
                QString());
    profiles.First();
    // With no profile there is no row to nest in, and the traveler view stays detached.
    if (profiles.RecordCount() == 0)
        return;
    m_travelerCDS->SetDataSetField(static_cast<TDataSetField *>(profiles.FieldByName(QStringLiteral("TravelerCDS"))));
    if (PrintPassengers() == 2)
        m_travelerCDS->SetIndexFieldNames(QStringLiteral("PassName"));
}

void TDMLocalListsLabels::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    const QString name = FieldName.toUpper();
    if (name == QLatin1String("PASSFIRST") || name == QLatin1String("PASSLAST")) {
        QString first, last;
        // The view may be detached or at its end, as for a profile without travelers. Both name
        // parts are then empty.
        TField *pass = m_travelerCDS->Active() ? m_travelerCDS->FindField(QStringLiteral("PassName")) : nullptr;
        if (pass && !m_travelerCDS->Eof())
            SplitPassName(pass->AsString(), first, last);
        Text = name == QLatin1String("PASSFIRST") ? first : last;
        return;
    }
    Q_UNUSED(Dataset);
    // Reads from the profiles whatever dataset the caller passes, so a traveler line of the merge
    // still gets its profile's name and address.
    TDMLocalBaseReport::GetFieldText(*GetMainQueryDataset(), FieldName, Text, ForcedType);
}

void TDMLocalListsLabels::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral(
        "ProfileType_LinkCode\\ProfileType,ProfileNo,Name\\ProfileName,CourtesyTitle,FirstName,MiddleInit\\MI,LastName,"
        "Address1\\Addr1,Address2\\Addr2,City,State,Zip,Country,Phone1,Phone2,Fax,Email\\E-mail,Title,"
        "ProfileGroup\\Group,BusinessType\\BusTyp,Other\\OtherNotes,Notes,AdditionalNotes\\AddlNotes,"
        "TravelPref\\TvlPref,InterfaceID\\ProfileId,CreationDate\\DateCreated,PassFirst,PassLast,AgencyId");
}

TDataSet *TDMLocalListsLabels::GetMailmergeDataset()
{
    return PrintPassengers() <= 0 ? static_cast<TDataSet *>(GetMainQueryDataset()) : m_travelerCDS.get();
}
