/*
 * Loads the flights, sorts them by time and number, and attaches DetailCDS to the bookings of the
 * current flight. The Format parameter decides what a mail merge walks: 1 gives one record per
 * passenger, anything else one per flight. The field list and the dataset are chosen by the same
 * test, so they stay in step. Field texts can mix both levels, because flight values are taken
 * from the current flight even when a passenger row is asked for.
 */
#include "statements/ui/TDMLocalDepartArriveManifest.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalDepartArriveManifest, "")

TDMLocalDepartArriveManifest::~TDMLocalDepartArriveManifest()
{
    // Dropped here while the flight rows still exist, as the base class that supplies them is
    // destroyed later.
    DetailCDS.SetDataSetField(nullptr);
}

bool TDMLocalDepartArriveManifest::IsDetailFormat()
{
    // A missing or null Format counts as the flight format, so this can be asked before the
    // parameter is filled.
    const TParam *p = GetParams().FindParam(QStringLiteral("Format"));
    return p && !p->IsNull() && p->AsInteger() == 1;
}

void TDMLocalDepartArriveManifest::RunQuery()
{
    DetailCDS.SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &flights = *GetMainQueryDataset();
    flights.SetIndexFieldNames(QStringLiteral("FlightDateTime;FlightNo"));
    flights.First();
    // Without flights DetailCDS stays detached.
    if (flights.RecordCount() > 0) {
        DetailCDS.SetDataSetField(static_cast<TDataSetField *>(flights.FieldByName(QStringLiteral("BookingCDS"))));
        DetailCDS.SetIndexFieldNames(QStringLiteral("PassengerName"));
        DetailCDS.First();
    }
}

void TDMLocalDepartArriveManifest::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                                TFieldType ForcedType)
{
    TClientDataSet &flights = *GetMainQueryDataset();
    const QString name = FieldName.toUpper();
    if (name == QLatin1String("FLIGHTDATETIME") || name == QLatin1String("AIRLINE") ||
        name == QLatin1String("FLIGHTNO")) {
        // Read from the flight row whichever dataset was passed, so passenger lines can print them
        // too.
        TDMLocalBaseReport::GetFieldText(flights, FieldName, Text, ForcedType);
    } else if ((name == QLatin1String("DEPARTCITY") || name == QLatin1String("ARRIVECITY")) && !IsDetailFormat()) {
        // Itin holds both cities around a slash: "JFK/LHR" gives JFK to depart and LHR to arrive.
        // Without a slash the arrival city is empty. In the detail format the base class handles
        // these names instead.
        const QStringList itin = flights.FieldByName(QStringLiteral("Itin"))->AsString().split(QLatin1Char('/'));
        Text = itin.value(name == QLatin1String("DEPARTCITY") ? 0 : 1);
    } else if (name == QLatin1String("PASSENGERNAMEUPPER")) {
        Text = Dataset.FieldByName(QStringLiteral("PassengerName"))->AsString().toUpper();
    } else if (name == QLatin1String("PASSENGERCOUNT")) {
        // Counted in the nested rows of the current flight, not through DetailCDS.
        Text = QString::number(
            static_cast<TDataSetField *>(flights.FieldByName(QStringLiteral("BookingCDS")))->NestedDataSet()->RecordCount());
    } else {
        TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    }
}

void TDMLocalDepartArriveManifest::GetMailmergeFields(QString &Fields)
{
    Fields = IsDetailFormat()
                 ? QStringLiteral("BOOKING_LINKNO,INVOICE_LINKNO,FLIGHTDATETIME,AIRLINE,FLIGHTNO,DEPARTCITY,ARRIVECITY,"
                                  "ISSUEDATE,INVOICETYPE_LINKCODE,PASSENGERNAME,STARTINGTICKETNO,CLIENTREMARKS,"
                                  "PASSENGERNAMEUPPER,CLIENT_LINKNO,RECORDLOCATOR,UDID,BOOKINGRECORDLOCATOR")
                 : QStringLiteral("FLIGHTDATETIME,AIRLINE,FLIGHTNO,DEPARTCITY,ARRIVECITY,PASSENGERCOUNT");
}

TDataSet *TDMLocalDepartArriveManifest::GetMailmergeDataset()
{
    return IsDetailFormat() ? static_cast<TDataSet *>(&DetailCDS) : GetMainQueryDataset();
}
