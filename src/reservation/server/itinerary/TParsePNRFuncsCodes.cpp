// The code tables of the itinerary parser: segment status, passenger type,
// class of service, meal, seat, name titles, hotel room and car type codes.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "reservation/server/pnr/TPnrProvider.h"

#include <QStringList>

namespace
{
// Turns the short codes of a booking record into readable English by looking them up in fixed
// tables. Status, meal, seat, class and passenger codes come back as text, while hotel room and
// car codes are read letter by letter and written into a provider's Category and Description. The
// tables are constant and the functions keep nothing between calls, so calls may come in any
// order. Matching is case-sensitive throughout, and what an unknown code gives differs: a default
// word, empty text, or a field left as it was.
struct TCodeText
{
    const char *Code;
    const char *Text;
};

// One word shared by many codes. QStringList is built at run time, so the StatusWords table is
// filled during start-up; a static initializer in another source file must not call StatusWord, as
// the table may still be empty then.
struct TStatusRow
{
    QStringList Codes;
    const char *Word;
};

// The first row holding the whole code wins; anything else is quoted.
const TStatusRow StatusWords[] = {
    {{"AF", "GF", "GK", "GN", "HK", "IK", "NS", "HN", "IG", "KK", "KL", "NO", "OX",
      "PK", "RR", "SB", "SC", "SS", "TK", "TN", "GO", "YG", "BK", "YK", "DS"},
     "Confirmed"},
    {{"HX", "WK", "WL", "WN", "XI", "XK"}, "Cancelled"},
    {{"UC", "UN", "IN", "LL", "NN"}, "Quoted"},
    {{"BL", "GL", "HL", "DL", "PN", "TL", "US", "UU"}, "Waitlist"},
};

// Kept apart from StatusWords, so a new code may need a row in both. HL and XK, for instance, have
// a word but no text here, and StatusDescription returns an empty string for them.
const TCodeText StatusDescriptions[] = {
    {"AF", "Holds confirmed status."},
    {"HK", "Holds confirmed status."},
    {"DL", "Deferred from waitlist. Must be cancelled and relisted."},
    {"GF", "Firm booking. Merged from host system for a SEA or TOR segment."},
    {"GK", "When shown with a MGCARRIER code, it indicates a confirmed booking merged from a multi-access host. "
           "No message is sent when cancelled in a Parlo PNR."},
    {"GN", "Group booking. PNR is viewable only. No action or Claim It allowed."},
    {"GO", "\"Option\" booking merged from host system for a SEA or TOR segment. "},
    {"HN", "Holds Need/Confirmed status. Appears in a PNR booked through the carrier and transmitted to the Parlo "
           "system."},
    {"HX", "Was Holding Confirm/now cancelled. Indicates a segmet was cancelled through the carrier or associate.  "
           "Cancel this segment."},
    {"IG", "Involuntary upgrade. For airline use only. Carrier may also use YG.."},
    {"YG", "Involuntary upgrade. For airline use only. Carrier may also use YG.."},
    {"KK", "Carrier confirming request. Advise traveler. Change segment status to HK."},
    {"KL", "Confirmed from waitlist. Advise traveler. Change segment status to HK within 72 hours or the segment "
           "will automatically cancel."},
    {"NO", "No action taken. Cancel segment and request an alternate flight."},
    {"NS", "No show. Airline use only. No further action required. "},
    {"OX", "When the following hotel segment shows a new CF number, remove by changing segment status to XK"},
    {"PK", "Traveler was boarded on Agency Discount/Aadvantage free travel ticket. No action required."},
    {"PN", "Pending need. Message previously sent to carrier, and now awaiting reply. The Parlo system will "
           "automatically resend the request if the carrier does not reply within 24 hours."},
    {"RR", "Reconfirmed through the carrier. Used primarily on international travel."},
    {"SB", "Traveler boarded standby. Airline use only. No action required. "},
    {"SC", "AA schedule change for confirmed segment showing new schedule. Advise traveler. Change segment status "
           "to HK."},
    {"SS", "Parlo system response when segment has been sold through the Parlo system, or when a Sell message is "
           "being sent to the carrier."},
    {"TK", "Schedule change for a confirmed segment on carriers other than AA. Advise traveler. Change segment "
           "status to HK."},
    {"TL", "Schedule change for a waitlisted segment on carriers other than AA. Advise traveler. Change segment "
           "status to HK."},
    {"TN", "Schedule change. Is On Request/Holds Need. Advise traveler. Change segment status to IN."},
    {"UC", "Unable to confirm or waitlist. Cancel segment and request an alternate flight."},
    {"UN", "Unable - flight not operating. Cancel segment and request an alternate flight. "},
    {"US", "Unable to sell. Have waitlisted. Change segment status to HL. "},
    {"UU", "Unable to confirm. Have waitlisted. Change segment status to HL. "},
    {"WK", "Was confirmed/no longer confirmed due to a schedule change. Cancel this segment. "},
    {"WL", "Was waitlisted/no longer waitlisted due to schedule change. Cancel this segment."},
    {"WN", "Was needed/no longer on request due to a schedule change. Cancel this segment."},
};

const TCodeText Meals[] = {
    {"P", "Alcoholic beverages for purchase"},
    {"B", "Breakfast"},
    {"O", "Cold meal"},
    {"C", "Complimentary alcoholic beverages"},
    {"K", "Continental breakfast"},
    {"V", "Refreshments for Purchase"},
    {"D", "Dinner"},
    {"F", "Food for purchase"},
    {"H", "Hot Meal"},
    {"G", "Food/Beverage for purchase"},
    {"L", "Lunch"},
    {"M", "Meal"},
    {"R", "Refreshment"},
    {"S", "Snack"},
};

const TCodeText SeatLetters[] = {
    {"A", "Aisle"},     {"B", "Bulkhead"}, {"F", "Front"}, {"L", "Left side"}, {"N", "Non-smoking"},
    {"R", "Right side"}, {"S", "Smoking"},  {"T", "Tail"},  {"W", "Window"},
};

// Unlike in the other tables, Code is a set of letters here and not one whole code, so these rows
// can't go through Lookup. No letter stands in two rows; E, G, I, O and X stand in none.
const TCodeText ClassFirstLetters[] = {
    {"AFP", "First Class"},
    {"CDJRZ", "Business Class"},
    {"BHKLMNQSTUVWY", "Economy"},
};

// Tried in this order; the first one ending the name is the one removed.
const char *const NameTitles[] = {
    " BSHP", " CAPT", " COL",  " CON",  " DR",   " EARL", " FR",  " GEN", " GOV",
    " HON",  " INFT", " LADY", " LORD", " MAJ",  " MISS", " MR",  " MRS", " MS",
    " MSGR", " MSTR", " PROF", " RAB",  " REV",  " SEN",  " SIR",
};

const TCodeText RoomCategories[] = {
    {"A", "Deluxe"}, {"B", "Superior"}, {"C", "Standard"}, {"D", "Minimum"}, {"N", "Non-Smoking"},
};

// The suite letter S is missing because a suite takes no bed word; SetRoomType handles it on its
// own.
const TCodeText RoomBeds[] = {{"T", "twin"}, {"D", "double"}, {"Q", "queen"}, {"K", "king"}};

const TCodeText CarBodies[] = {
    {"B", "2-door"},          {"C", "2- or 4-door"}, {"D", "4-door"},  {"S", "Sport"},    {"T", "Convertible"},
    {"X", "Special"},         {"W", "Wagon"},        {"V", "Van"},     {"F", "Four-wheel drive"},
    {"J", "All Terrain"},     {"P", "Pick-Up"},      {"L", "Limo"},    {"K", "Truck"},    {"R", "Recreation"},
};

// The same letter can differ from CarBodies: S is Standard here but Sport there, so the position
// in the car code decides which table applies.
const TCodeText CarSizes[] = {
    {"M", "Mini"},      {"E", "Economy"}, {"C", "Compact"}, {"I", "Intermediate"}, {"S", "Standard"},
    {"F", "Full Size"}, {"P", "Premium"}, {"L", "Luxury"},  {"X", "Special"},      {"*", "All"},
};

// Compares the whole code with each row and takes the first match. The array is passed by
// reference so that N comes from the table itself and a new row needs no count changed. Row text
// is read as Latin-1, so other characters in a table would come out garbled.
template <size_t N>
QString Lookup(const TCodeText (&Table)[N], const QString &Code)
{
    for (const TCodeText &row : Table)
        if (Code == QLatin1String(row.Code))
            return QString::fromLatin1(row.Text);
    // An empty result is the callers' sign for "not found"; SetRoomType and SetCarType rely on it
    // to leave Category alone.
    return {};
}

// Past the end the result is an empty string, which matches no row and no letter test. Short codes
// therefore just leave out their later parts and need no length checks in the callers.
QString CharAt(const QString &S, qsizetype I)
{
    return I < S.size() ? QString(S.at(I)) : QString();
}
} // namespace

QString TParsePNRFuncs::StatusWord(const QString &Code)
{
    for (const TStatusRow &row : StatusWords)
        if (row.Codes.contains(Code))
            return QString::fromLatin1(row.Word);
    return QStringLiteral("Quoted");
}

QString TParsePNRFuncs::StatusDescription(const QString &Code)
{
    return Lookup(StatusDescriptions, Code);
}

// NEG counts as an adult fare type; any code not tested here, an empty one included, falls through
// to the last return.
QString TParsePNRFuncs::PassengerTypeName(const QString &Code)
{
    if (Code == QLatin1String("ADT") || Code == QLatin1String("NEG"))
        return QStringLiteral("Adult");
    if (Code == QLatin1String("CNN"))
        return QStringLiteral("Child");
    return QStringLiteral("Infant");
}

// Only the first letter counts, so Y and Y26 both give Economy. The empty test must stay first
// because at(0) needs at least one character.
QString TParsePNRFuncs::ClassOfServiceName(const QString &Code)
{
    if (Code.isEmpty())
        return {};
    for (const TCodeText &row : ClassFirstLetters)
        if (QLatin1String(row.Code).contains(Code.at(0)))
            return QString::fromLatin1(row.Text);
    return {};
}

// Takes one meal letter per call: L gives Lunch, but a joined code such as BL matches no row and
// gives empty text.
QString TParsePNRFuncs::MealText(const QString &Code)
{
    return Lookup(Meals, Code);
}

// Reads at most two letters and skips unknown ones. NW gives "Non-smoking. Window."; each part is
// added with a blank in front, and the final trim removes the first of them.
QString TParsePNRFuncs::SeatTypeText(const QString &Code)
{
    QString r;
    for (qsizetype i = 0; i < 2 && i < Code.size(); ++i) {
        const QString text = Lookup(SeatLetters, QString(Code.at(i)));
        if (!text.isEmpty())
            r += u' ' + text + u'.';
    }
    return r.trimmed();
}

// Removes one title at most, and only at the very end. The blank inside each title keeps a name
// that merely ends in those letters whole. For "ANN MRS", " MR" is found at 3 but 3 + 3 is not 7,
// so the search goes on to " MRS" and returns "ANN". Titles are upper case, so this has to run
// before the name is capitalized.
QString TParsePNRFuncs::StripNameTitle(const QString &S)
{
    for (const char *title : NameTitles) {
        const QLatin1String t(title);
        const qsizetype at = S.indexOf(t);
        if (at >= 0 && at + t.size() == S.size())
            return S.left(at);
    }
    return S;
}

// Reads category, bed count and bed size from the first three characters: A1K gives Category
// "Deluxe" and Description "One king bed", B2D gives "Superior" and "Two double beds".
void TParsePNRFuncs::SetRoomType(const QString &Code, TPnrProvider &Provider)
{
    if (Code.isEmpty())
        return;
    const QString category = Lookup(RoomCategories, CharAt(Code, 0));
    if (!category.isEmpty())
        Provider.Category = category;
    // The count comes before the size because it assigns Description, replacing older text, while
    // the size is appended to it. It also picks the singular or plural used after the bed kind.
    QString bed;
    const QString count = CharAt(Code, 1);
    if (count == QLatin1String("1")) {
        Provider.Description = QStringLiteral("One");
        bed = QStringLiteral("bed");
    } else if (count == QLatin1String("2")) {
        Provider.Description = QStringLiteral("Two");
        bed = QStringLiteral("beds");
    }
    const QString size = CharAt(Code, 2);
    const QString kind = Lookup(RoomBeds, size);
    if (!kind.isEmpty())
        Provider.Description += u' ' + kind + u' ' + bed;
    else if (size == QLatin1String("S"))
        Provider.Description += QLatin1String(" suite");
}

// The first letter is the size, the second the body, then transmission and air conditioning. ECAR
// gives Category "2- or 4-door" and Description "Economy. Automatic transmission. With air
// conditioning."
void TParsePNRFuncs::SetCarType(const QString &Code, TPnrProvider &Provider)
{
    if (Code.isEmpty())
        return;
    const QString body = Lookup(CarBodies, CharAt(Code, 1));
    if (!body.isEmpty())
        Provider.Category = body;
    QString description = Lookup(CarSizes, CharAt(Code, 0));
    const QString transmission = CharAt(Code, 2);
    if (transmission == QLatin1String("A"))
        description += QLatin1String(". Automatic transmission");
    else if (transmission == QLatin1String("M"))
        description += QLatin1String(". Manual transmission");
    const QString air = CharAt(Code, 3);
    if (air == QLatin1String("R"))
        description += QLatin1String(". With air conditioning");
    else if (air == QLatin1String("N"))
        description += QLatin1String(". Without air conditioning");
    // The parts carry their own leading full stop, so only the closing one is added here. Any code
    // that is not empty replaces the old Description, whereas Category changes only on a known
    // body letter.
    Provider.Description = description + u'.';
}
