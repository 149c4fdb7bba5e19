// Builds a reservation card from any bytes and writes it as reservation-card
// XML: whatever the card holds, the text must read back as well-formed XML
// with RESCARDLIST at its root. Each input line is one step: its first byte
// picks what to add or set, the rest is the text (UTF-8, or UTF-16 for step
// 9 so that lone surrogate halves get in too) and the numbers read from it.

#include "reservation/server/pnr/TPnrRescard.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The card being built, with the reservation and provider that the next steps add to. Both
// pointers refer to entries in Card's own lists, so they are not freed here.
struct TFuzzCard
{
    TPnrRescard Card;
    TPnrReservation *Res = nullptr;
    TPnrProvider *Prov = nullptr;

    // Returns the current reservation, adding one first if no step has made any, so a step that
    // needs one works wherever it stands in the input.
    TPnrReservation &Reservation()
    {
        if (!Res)
            Res = Card.Reservations.Add();
        return *Res;
    }
    // Works like Reservation() one level down: a missing provider also brings a missing
    // reservation with it.
    TPnrProvider &Provider()
    {
        if (!Prov)
            Prov = Reservation().Providers.Add();
        return *Prov;
    }
};

qint64 Number(const QByteArray &Bytes)
{
    qint64 v = 0;
    // Copies at most eight bytes. Shorter text leaves the other bytes of v zero, and empty text
    // gives 0.
    std::memcpy(&v, Bytes.constData(), size_t(qMin<qsizetype>(Bytes.size(), sizeof v)));
    return v;
}

double Real(const QByteArray &Bytes)
{
    double v = 0;
    // The bytes become the value's bit pattern rather than being parsed as digits, so NaN,
    // infinities and huge values reach the card too.
    std::memcpy(&v, Bytes.constData(), size_t(qMin<qsizetype>(Bytes.size(), sizeof v)));
    return v;
}

void Step(TFuzzCard &F, char Op, const QByteArray &Rest)
{
    // The remainder picks the step, so readable digits work as well: '0' is 48 and gives step 0,
    // '9' is 57 and gives step 9. An odd last byte of UTF-16 text is dropped by the halved size.
    const QString text = Op % 16 == 9
                             ? QString::fromUtf16(reinterpret_cast<const char16_t *>(Rest.constData()), Rest.size() / 2)
                             : QString::fromUtf8(Rest);
    const qint64 n = Number(Rest);
    const double d = Real(Rest);
    switch (Op % 16) {
    case 0: {
        TPnrPassenger *p = F.Card.Passengers.Add();
        p->LastName = text.section(u'/', 0, 0);
        p->FirstName = text.section(u'/', 1);
        // Two bits each keep the name numbers within 0 to 3, so that different steps often name
        // the same passenger. For n = 7 FNameNo is 3 and LNameNo is 1.
        p->FNameNo = qint32(n & 3);
        p->LNameNo = qint32((n >> 2) & 3);
        p->AbsNameNo = F.Card.Passengers.Count();
        (void)F.Card.Passengers.GetNameNumberOfPassenger(text);
        break;
    }
    case 1:
        F.Res = F.Card.Reservations.Add();
        // The old provider belongs to the previous reservation. Without this reset later segments
        // would go there instead of to the new one.
        F.Prov = nullptr;
        F.Res->ResType = qint32(n);
        F.Res->Status = text;
        break;
    case 2:
        F.Prov = F.Reservation().Providers.Add();
        F.Prov->ProviderType = qint32(n);
        F.Prov->ParseAddressLine2(text);
        F.Prov->SetHotelRoomType(text);
        break;
    case 3: {
        TPnrSegment *s = F.Provider().Segments.Add();
        s->StartDateTime = d;
        s->EndDateTime = double(n);
        s->Description = text;
        break;
    }
    case 4: {
        TPnrARProvPassenger *a = F.Provider().ARPassengers.Add();
        a->FNameNo = qint32(n & 3);
        a->LNameNo = qint32((n >> 2) & 3);
        a->LName = text.left(1);
        a->SeatNo = text;
        a->SegFare = qint32(n);
        break;
    }
    case 5: {
        TPnrResPassengerAmount *e = F.Reservation().ResPassengerAmounts.Add();
        e->FNameNo = qint32(n & 3);
        e->LNameNo = qint32((n >> 2) & 3);
        e->AbsNameNo = qint32((n >> 4) & 7);
        e->Base = n >> 8;
        e->CommGST = n % 3 - 1;
        e->CommGSTRate = qint32(n % 5) - 1;
        e->HasComm = n & 1;
        // A negative n keeps its sign through the remainder, so amounts run from -99999 to 99999
        // and rates from -19999 to 19999.
        e->SetCommissionAmountAndRate(n % 100000, qint32((n >> 16) % 20000));
        e->FName = text;
        break;
    }
    case 6: {
        TPnrItemizeAmt *i = F.Reservation().ItemizeAmounts.Add();
        i->ItemBase = d;
        i->Tax = -d;
        i->Commission = d * 1e-6;
        i->TaxPercent = n;
        i->Description = text;
        break;
    }
    case 7: {
        TPnrReservation &r = F.Reservation();
        r.TotalBase = n;
        r.SetCommissionAmountAndRate(n >> 32, qint32(n % 20000));
        r.FixStartEndDate(d, d + 1);
        r.ResDate = d;
        r.VendorName = text;
        break;
    }
    case 8: {
        TPnrProvider &p = F.Provider();
        p.StartTime = d;
        p.CheckInTime = -d;
        p.StartDate = d;
        p.NoOfStops = qint32(n);
        p.Description = text;
        break;
    }
    // Steps 9 to 15, and the negative remainders that bytes above 127 give where char is signed,
    // set the remarks at all three levels.
    default:
        F.Card.AgentRemarks = text;
        F.Reservation().AgentRemarks = text;
        F.Provider().AgentRemarks = text;
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // Keeps one input's card small enough to run many inputs a second.
    if (Size > 64 * 1024)
        return 0;
    TFuzzCard f;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    for (const QByteArray &line : bytes.split('\n')) {
        // An empty line has no step byte, so at(0) must not be reached for it.
        if (!line.isEmpty())
            Step(f, line.at(0), line.mid(1));
    }
    const QString xml = f.Card.ToOndreviaXml();
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("RESCARDLIST"))
        std::abort();
    // The reader finds errors only as it gets to them, so the whole text is read before hasError()
    // is asked. An error also ends the loop.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
    return 0;
}
