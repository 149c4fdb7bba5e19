// The reservation card's own rules: commission from a rate, the date range
// of a reservation, the one-line address, room types and name references.

#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QtTest>

// Qt Test pairs each slot ending in _data with the slot of the same name and runs it once per row,
// so the two names must stay in step. Rates here are whole hundredths of a percent: 1000 means 10
// percent.
class tst_PnrRescardModel : public QObject
{
    Q_OBJECT

private slots:
    void newObjectsStartAbsent();
    void reservationCommission_data();
    void reservationCommission();
    void passengerCommission_data();
    void passengerCommission();
    void fixStartEndDate_data();
    void fixStartEndDate();
    void parseAddressLine2_data();
    void parseAddressLine2();
    void setHotelRoomType_data();
    void setHotelRoomType();
    void nameNumbers();
    void listsOwnAndKeepOrder();
    void dayNumbers();
};

void tst_PnrRescardModel::newObjectsStartAbsent()
{
    TPnrReservation r;
    // The GST fields start at -1 while the plain amounts start at 0, so a GST that was never given
    // can be told from a GST of zero.
    QCOMPARE(r.CommGST, -1);
    // The empty text means that no rate was set. The number TotalCommPercent cannot show this,
    // because 0 is also a valid rate.
    QVERIFY(r.TotalCommPercentStr.isEmpty());
    QCOMPARE(r.ParseSuccess, false);
    TPnrResPassengerAmount e;
    QCOMPARE(e.CommGST, -1);
    QCOMPARE(e.CommGSTRate, -1);
    QCOMPARE(e.Base, 0);
    TPnrProvider p;
    QCOMPARE(p.Merged, false);
    QCOMPARE(p.Segments.Count(), 0);
}

void tst_PnrRescardModel::reservationCommission_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("commission");
    QTest::addColumn<QString>("rateText");

    // 12345 * 1000 / 10000 is 1234.5. The half goes away from zero, giving 1235.
    QTest::newRow("rate of the base, 1234.5 rounds away to 1235") << qint64(0) << 1000 << qint64(12345) << qint64(1235) << "1000";
    // The exact value is -1234.5. Rounding halves upwards would give -1234, so this row holds the
    // rule for negative bases.
    QTest::newRow("negative base rounds away too") << qint64(0) << 1000 << qint64(-12345) << qint64(-1235) << "1000";
    // On a reservation an amount other than zero wins over the rate, even a negative one.
    // Passenger amounts differ, see passengerCommission_data.
    QTest::newRow("negative amount with a rate is kept") << qint64(-500) << 1000 << qint64(12345) << qint64(-500) << "1000";
    QTest::newRow("amount beats the rate") << qint64(700) << 1000 << qint64(12345) << qint64(700) << "1000";
    // With neither amount nor rate the commission stays 0 although there is a base, yet the rate
    // text becomes "0" and no longer counts as unset.
    QTest::newRow("zero rate: the amount, text 0 marks it set") << qint64(0) << 0 << qint64(12345) << qint64(0) << "0";
}

void tst_PnrRescardModel::reservationCommission()
{
    QFETCH(qint64, amount);
    QFETCH(int, rate);
    QFETCH(qint64, base);
    TPnrReservation r;
    // The base has to be in place before the call, because the commission is worked out from it
    // there and then.
    r.TotalBase = base;
    r.SetCommissionAmountAndRate(amount, rate);
    QTEST(r.TotalCommission, "commission");
    QCOMPARE(r.TotalCommPercent, rate);
    QTEST(r.TotalCommPercentStr, "rateText");
}

void tst_PnrRescardModel::passengerCommission_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("comm");

    QTest::newRow("rate of the base") << qint64(0) << 1000 << qint64(1235);
    // For a passenger only a positive amount beats a rate. Here -500 gives way to 12345 * 10
    // percent, rounded to 1235, where a reservation would keep -500.
    QTest::newRow("negative amount with a rate is computed") << qint64(-500) << 1000 << qint64(1235);
    QTest::newRow("positive amount kept") << qint64(700) << 1000 << qint64(700);
    // Without a rate there is nothing to compute from, so the negative amount stands.
    QTest::newRow("negative amount without a rate kept") << qint64(-500) << 0 << qint64(-500);
}

void tst_PnrRescardModel::passengerCommission()
{
    QFETCH(qint64, amount);
    QFETCH(int, rate);
    TPnrResPassengerAmount e;
    e.Base = 12345;
    // A marker value: the passenger version must leave its rate text alone, unlike the reservation
    // version, which fills TotalCommPercentStr.
    e.CommRateStr = QStringLiteral("untouched");
    e.SetCommissionAmountAndRate(amount, rate);
    QTEST(e.Comm, "comm");
    QCOMPARE(e.CommRate, rate);
    QCOMPARE(e.CommRateStr, QStringLiteral("untouched"));
}

void tst_PnrRescardModel::fixStartEndDate_data()
{
    QTest::addColumn<int>("resType");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("fixStart");
    QTest::addColumn<double>("fixEnd");
    QTest::addColumn<double>("wantStart");
    QTest::addColumn<double>("wantEnd");

    // 44999.75 lies before the start, so the start moves to day 44999 with the .75 cut off.
    // 45005.5 lies after the end, so the end moves to 45005.
    QTest::newRow("widened both ways, times dropped") << 0 << 45000.0 << 45003.0 << 44999.75 << 45005.5 << 44999.0 << 45005.0;
    QTest::newRow("inside the range changes nothing") << 1 << 45000.0 << 45003.0 << 45001.0 << 45002.0 << 45000.0 << 45003.0;
    // A start of 0 means unset. Taking the earlier of the two dates would keep the 0, since 0 is
    // less than 45010, so the unset case needs its own check.
    QTest::newRow("unset start is always set") << 2 << 0.0 << 0.0 << 45010.0 << 45012.0 << 45010.0 << 45012.0;
    QTest::newRow("insurance is left alone") << 4 << 0.0 << 0.0 << 45010.0 << 45012.0 << 0.0 << 0.0;
}

void tst_PnrRescardModel::fixStartEndDate()
{
    QFETCH(int, resType);
    QFETCH(double, fixStart);
    QFETCH(double, fixEnd);
    TPnrReservation r;
    // The type decides whether the range may move at all, so it is set before the call.
    r.ResType = resType;
    QFETCH(double, start);
    QFETCH(double, end);
    r.StartDate = start;
    r.EndDate = end;
    r.FixStartEndDate(fixStart, fixEnd);
    QTEST(r.StartDate, "wantStart");
    QTEST(r.EndDate, "wantEnd");
}

void tst_PnrRescardModel::parseAddressLine2_data()
{
    QTest::addColumn<QString>("cityBefore");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("country");

    // The last word is a number and becomes the zip, the word before it the state and the rest the
    // city, which is put into capital and small letters.
    QTest::newRow("city state zip") << "" << "DALLAS TX 75201" << "Dallas" << "TX" << "75201" << "";
    QTest::newRow("two-word city") << "" << "FORT WORTH TX 76101" << "Fort Worth" << "TX" << "76101" << "";
    QTest::newRow("comma city, foreign country after a blank")
        << "" << "PARIS, IDF FRANCE" << "Paris" << "IDF" << "" << " France";
    QTest::newRow("comma city with zip") << "" << "PARIS, IDF 75001" << "Paris" << "IDF" << "75001" << "";
    // The zip is kept as text, so the leading zero of 02110 survives. With one word before the
    // zip, that word is the city and the state stays empty.
    QTest::newRow("city and zip") << "" << "BOSTON 02110" << "Boston" << "" << "02110" << "";
    // Without a number or a comma, YORK is not taken for a state.
    QTest::newRow("two words, no zip: one city") << "" << "NEW YORK" << "New York" << "" << "" << "";
    QTest::newRow("one word") << "" << "ST.LOUIS" << "St.Louis" << "" << "" << "";
    QTest::newRow("extra blanks do not make words") << "" << "  DALLAS   TX  75201 " << "Dallas" << "TX" << "75201" << "";
    QTest::newRow("long city keeps a city set before in front")
        << "OLD" << "SALT LAKE CITY UT 84101" << "Old Salt Lake City" << "UT" << "84101" << "";
    QTest::newRow("digits end a word") << "" << "3RD AVE" << "3Rd Ave" << "" << "" << "";
    // 99999999999 is above 4294967295, the largest unsigned 32-bit value, so the word fails as a
    // number and stays part of the city.
    QTest::newRow("a zip beyond 32 bits is no number") << "" << "DALLAS 99999999999" << "Dallas 99999999999" << "" << "" << "";
    QTest::newRow("state in mixed case kept") << "" << "MUNICH By 80331" << "Munich" << "By" << "80331" << "";
    // The early exit leaves even the letter case alone: KEPT does not become Kept.
    QTest::newRow("no words leaves the fields") << "KEPT" << "   " << "KEPT" << "" << "" << "";
}

void tst_PnrRescardModel::parseAddressLine2()
{
    QFETCH(QString, cityBefore);
    QFETCH(QString, address);
    TPnrProvider p;
    p.AddrCity = cityBefore;
    p.ParseAddressLine2(address);
    QTEST(p.AddrCity, "city");
    QTEST(p.AddrState, "state");
    QTEST(p.AddrZip, "zip");
    QTEST(p.AddrCountry, "country");
}

void tst_PnrRescardModel::setHotelRoomType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("category");

    // The first letter alone picks the category. The characters after it do not matter and may be
    // missing, as in the row for D.
    QTest::newRow("A") << "A1K" << "Deluxe";
    QTest::newRow("B") << "B2Q" << "Superior";
    QTest::newRow("C") << "C1D" << "Standard";
    QTest::newRow("D") << "D" << "Minimum";
    QTest::newRow("N") << "N1K" << "Non-Smoking";
    QTest::newRow("other letter keeps it") << "X1K" << "before";
    QTest::newRow("empty keeps it") << "" << "before";
}

void tst_PnrRescardModel::setHotelRoomType()
{
    QFETCH(QString, code);
    TPnrProvider p;
    // A marker that shows whether the call wrote the field, so an unknown letter or an empty code
    // can be seen to leave it as it was.
    p.Category = QStringLiteral("before");
    p.SetHotelRoomType(code);
    QTEST(p.Category, "category");
}

void tst_PnrRescardModel::nameNumbers()
{
    TPnrPassengerList list;
    TPnrPassenger *a = list.Add();
    a->FNameNo = 1;
    // The two numbers differ, so swapping them in the "first.last" text would show as 3.1.
    a->LNameNo = 3;
    a->LastName = QStringLiteral("Smith");
    a->FirstName = QStringLiteral("John");
    TPnrPassenger *b = list.Add();
    b->FNameNo = 2;
    b->LNameNo = 1;
    b->LastName = QStringLiteral("Smith");
    b->FirstName = QStringLiteral("Mary Ann");
    // The pointer a was taken before the second Add, so items must stay where they are when the
    // list grows.
    QCOMPARE(a->GetNameNumber(), QStringLiteral("1.3"));
    // The name is matched as last name, blank, first name, without regard to letter case, and a
    // first name may hold a blank itself. A slash as separator finds nothing and gives an empty
    // text.
    QCOMPARE(list.GetNameNumberOfPassenger(QStringLiteral("SMITH MARY ANN")), QStringLiteral("2.1"));
    QCOMPARE(list.GetNameNumberOfPassenger(QStringLiteral("smith john")), QStringLiteral("1.3"));
    QCOMPARE(list.GetNameNumberOfPassenger(QStringLiteral("SMITH/JOHN")), QString());
}

void tst_PnrRescardModel::listsOwnAndKeepOrder()
{
    // Items live as long as their list and come back in the order added.
    TPnrRescard card;
    for (int i = 0; i < 3; ++i) {
        TPnrReservation *r = card.Reservations.Add();
        r->ResNo = i;
        r->Providers.Add()->Segments.Add()->SegmentNo = i;
        // Add also takes a finished object by unique_ptr. Ownership passes to the list, and the
        // plain pointer returned is only for filling it in.
        r->ResPassengerAmounts.Add(std::make_unique<TPnrResPassengerAmount>())->Base = i;
    }
    QCOMPARE(card.Reservations.Count(), 3);
    int i = 0;
    for (const auto &r : card.Reservations) {
        QCOMPARE(r->ResNo, i);
        QCOMPARE(r->Providers[0]->Segments[0]->SegmentNo, i);
        QCOMPARE(r->ResPassengerAmounts.Items(0)->Base, qint64(i));
        ++i;
    }
    // Clear ends the life of the reservations, so pointers obtained from Add must not be used
    // after it.
    card.Reservations.Clear();
    QVERIFY(card.Reservations.IsEmpty());
}

void tst_PnrRescardModel::dayNumbers()
{
    // Day 0 is 30 December 1899. Whole days are the integer part and the time of day is the
    // fraction, so 0.75 is 18:00 and 0.25 is 06:00.
    QCOMPARE(PnrDates::FromDate(QDate(1899, 12, 30)), 0.0);
    QCOMPARE(PnrDates::FromDate(QDate(2026, 3, 1)), 46082.0);
    QCOMPARE(PnrDates::ToDate(46082.75), QDate(2026, 3, 1));
    QCOMPARE(PnrDates::ToTime(46082.75), QTime(18, 0));
    // One minute is 1/1440 of a day, which a double cannot hold exactly. The way back has to
    // round, or 00:01 could turn into 00:00.
    QCOMPARE(PnrDates::ToTime(PnrDates::FromTime(QTime(0, 1))), QTime(0, 1));
    QCOMPARE(PnrDates::FromDateTime(QDateTime(QDate(2026, 3, 1), QTime(6, 0))), 46082.25);
    // Converting a huge double or a NaN to an integer is undefined in C++, so such values must be
    // caught first and give an invalid date.
    QVERIFY(!PnrDates::ToDate(1e300).isValid());
    QVERIFY(!PnrDates::ToDate(std::nan("")).isValid());
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PnrRescardModel)
#include "tst_PnrRescardModel.moc"
