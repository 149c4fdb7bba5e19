/*
 * Drives the amount, number and date edits and the calendar form, both by direct calls and by
 * simulated keys and clicks, and compares texts, values, messages and change signals. Tests that
 * call an edit directly catch its exception through Failure. Tests on a shown dialog read the
 * messages that the ControlErrors handler gathers in m_messages, which init empties before each
 * run. Typed dates depend on the M/d/yyyy format set once at the start, so a test that changes the
 * current format has to put it back.
 */
#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/FormatCents.h"
#include "controls/TCalendarForm.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

#include <QScopeGuard>

#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A dialog with one edit, an OK (default) and a Cancel button.
struct TEditDialog
{
    // D owns the edit, the line edit and the buttons as Qt children and deletes them with itself.
    // The pointers below are borrowed and must not be deleted.
    QDialog D;
    QWidget* Edit = nullptr;
    QLineEdit* Next = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    int OkClicks = 0;
    int CancelClicks = 0;

    // Takes ownership of E, so E has to come from new. The window must be exposed and active
    // before setFocus, or simulated keys would find no focused edit and focus changes would not be
    // seen.
    explicit TEditDialog(QWidget* E)
    {
        auto* L = new QVBoxLayout(&D);
        Edit = E;
        E->setParent(&D);
        L->addWidget(E);
        // A second focusable widget gives Tab somewhere to go, which the test on leaving an
        // invalid edit needs.
        Next = new QLineEdit(&D);
        L->addWidget(Next);
        Ok = new QPushButton(QStringLiteral("&OK"), &D);
        Ok->setDefault(true);
        Cancel = new QPushButton(QStringLiteral("&Cancel"), &D);
        // QDialog by itself answers Escape with reject() and clicks no button. Cancel is
        // registered here so that the key and focus tests can count its click.
        DialogKeys::SetCancelButton(Cancel);
        L->addWidget(Ok);
        L->addWidget(Cancel);
        // Clicks are counted and nothing here closes the dialog, so a test can still look at the
        // edit's text and focus afterwards.
        QObject::connect(Ok, &QPushButton::clicked, &D, [this] { ++OkClicks; });
        QObject::connect(Cancel, &QPushButton::clicked, &D, [this] { ++CancelClicks; });
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        D.activateWindow();
        E->setFocus();
    }
};

} // namespace

// The date, number and amount edits, and the calendar.
class tst_ValidatedEdits : public QObject
{
    Q_OBJECT

    QStringList m_messages;

    // Turns a thrown Exception into its message. An empty result means that F threw nothing, which
    // is why accepted input has "" in the message column of the data tables. Exceptions of another
    // type pass through and fail the test.
    QString Failure(const std::function<void()>& F)
    {
        try {
            F();
        } catch (const Exception& E) {
            return E.Message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // Replaces the current settings as a whole with defaults plus this date form, so the
        // expected date texts do not follow the machine's locale.
        TFormatSettings S;
        S.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(S);
        // The handler captures this, so it may not outlive the test object; cleanupTestCase takes
        // it out again.
        ControlErrors::SetHandler([this](QWidget*, const QString& M) { m_messages << M; });
    }
    // Qt Test calls init before every data row, not just before each function, so messages from
    // one row cannot reach the next.
    void init() { m_messages.clear(); }

    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("shown");
        // Values are whole cents with two decimals by default: 1,234.5 becomes 123450 and is shown
        // again with both decimals.
        QTest::newRow("thousands and one decimal") << "1,234.5" << qint64(123450) << "1,234.50";
        // 1.235 is 123.5 cents and goes to 124, while -1.235 goes to -124. Halves move away from
        // zero, so the sign does not change the size of the result.
        QTest::newRow("third decimal 5 rounds up") << "1.235" << qint64(124) << "1.24";
        QTest::newRow("negative rounds away from zero") << "-1.235" << qint64(-124) << "-1.24";
        QTest::newRow("third decimal 4 is cut") << "1.234" << qint64(123) << "1.23";
        QTest::newRow("whole number") << "12" << qint64(1200) << "12.00";
        // Letters are dropped rather than refused, and with no digit left the amount is 0, not an
        // error.
        QTest::newRow("letters only are zero") << "abc" << qint64(0) << "0.00";
        QTest::newRow("trailing minus") << "5-" << qint64(-500) << "-5.00";
        QTest::newRow("a sub-cent amount rounds up") << "0.005" << qint64(1) << "0.01";
    }
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, value);
        QFETCH(QString, shown);
        TDecimalEdit E;
        // SetEditText also validates and reformats, so the text can be compared at once without a
        // call to ValidateEdit.
        E.SetEditText(typed);
        QCOMPARE(E.Value(), value);
        QCOMPARE(E.text(), shown);
        TParams Ps;
        // The parameter receives the scaled integer, for example 123450 for 1,234.50, which is why
        // it is made as a large integer and not as a decimal type.
        TParam& P = Ps.CreateParam(ftLargeint, QStringLiteral("Amount"));
        E.SetParamValue(P);
        QCOMPARE(P.AsLargeInt(), value);
    }

    void amountErrors_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowBlank");
        QTest::addColumn<QString>("message");
        QTest::newRow("two minus signs") << "-1-2" << false << "Invalid Number. Please enter again.";
        QTest::newRow("two decimal points") << "1.2.3" << false << "Invalid Number. Please enter again.";
        QTest::newRow("above max") << "500.01" << false << "Invalid Number.  Number must be in range 1.00 .. 500.00";
        // An empty amount counts as 0. With a lower bound of 1.00 it is out of range even though
        // blanks are allowed, unlike the number edit, which skips the range test for a blank.
        QTest::newRow("empty below a lower bound")
            << "" << true << "Invalid Number.  Number must be in range 1.00 .. 500.00";
        QTest::newRow("in range") << "499.99" << false << "";
    }
    void amountErrors()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allowBlank);
        QFETCH(QString, message);
        TDecimalEdit E;
        E.SetAllowBlank(allowBlank);
        // Without SetDigits the bounds are already in cents: 100 and 50000 appear in the message
        // as 1.00 and 500.00.
        E.SetMin(100);
        E.SetMax(50000);
        QCOMPARE(Failure([&] { E.SetEditText(typed); }), message);
    }

    void amountBoundsScaleByDigits()
    {
        TDecimalEdit E;
        E.SetDecimals(2);
        // Once digits are set, the bounds are taken as whole units and scaled by the decimals:
        // with two decimals 1 becomes 100 and 500 becomes 50000.
        E.SetDigits(3);
        E.SetMin(1);
        E.SetMax(500);
        QCOMPARE(E.CalcMin(), qint64(100));
        QCOMPARE(E.CalcMax(), qint64(50000));
        E.SetDecimals(3);
        // The stored integer stays the same while the decimals change. 1234567 reads as 1,234.567
        // with three decimals, and as 12,345.67 once the currency setting forces two.
        E.SetValue(1234567);
        QCOMPARE(E.text(), QStringLiteral("1,234.567"));
        E.SetIsCurrency(true);
        QCOMPARE(E.Decimals(), 2);
        QCOMPARE(E.text(), QStringLiteral("12,345.67"));
    }

    void formatCents_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("thousands") << qint64(123450) << "1,234.50";
        // The whole part of -5 cents is 0 and carries no sign, so the minus has to be kept
        // separately to give -0.05.
        QTest::newRow("negative") << qint64(-5) << "-0.05";
        QTest::newRow("millions") << qint64(123456789) << "1,234,567.89";
    }
    void formatCents()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(FormatCents(cents), text);
    }

    void numbers_data()
    {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("allowBlank");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // A max of 0 below a min of 1 means no upper bound. The message names min - 1, here 0, as
        // the number to exceed.
        QTest::newRow("min 1 rejects 0 naming 0")
            << qint64(1) << qint64(0) << false << false << "0" << "Invalid Number.  Number must be greater than 0";
        QTest::newRow("range")
            << qint64(1) << qint64(10) << false << true << "11" << "Invalid Number.  Number must be in range 1 .. 10";
        // With both bounds 0 an integer edit still has the limits of a signed 32-bit number, so
        // 3000000000 is above 2147483647. The next row shows that the same text passes when the
        // edit is not limited to integers.
        QTest::newRow("integer edit rejects 3000000000") << qint64(0) << qint64(0) << true << true << "3000000000"
                                                         << "Invalid Number.  Number must be in range -2147483648 .. 2147483647";
        QTest::newRow("64-bit edit takes 3000000000") << qint64(0) << qint64(0) << false << true << "3000000000" << "";
        // A blank that is allowed passes although no number between 5 and 9 was given.
        QTest::newRow("blank edit is not range tested") << qint64(5) << qint64(9) << false << true << "" << "";
        QTest::newRow("trailing minus") << qint64(-10) << qint64(10) << false << true << "5-" << "";
    }
    void numbers()
    {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(bool, integer);
        QFETCH(bool, allowBlank);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TNumEdit E;
        E.SetAllowBlank(allowBlank);
        if (integer)
            E.SetNumType(vkntInteger);
        E.SetMax(max);
        E.SetMin(min);
        QCOMPARE(Failure([&] { E.SetEditText(typed); }), message);
        // Refused input is not left in the edit: besides throwing, validation empties the text.
        if (!message.isEmpty())
            QCOMPARE(E.text(), QString());
    }

    void leadZerosToTheWidthOfMax()
    {
        TNumEdit E;
        E.SetLeadZeros(true);
        // The number of digits in max sets the width: 99999 has five, so 42 is padded to 00042.
        // The zeros are display only and Value stays 42.
        E.SetMax(99999);
        E.SetValue(42);
        QCOMPARE(E.text(), QStringLiteral("00042"));
        QCOMPARE(E.Value(), qint64(42));
        TNumEdit Z;
        // Zero is shown as an empty text, and validating that text keeps the edit blank instead of
        // turning it back into 0.
        Z.SetBlankZero(true);
        Z.SetValue(0);
        QCOMPARE(Z.text(), QString());
        Z.ValidateEdit();
        QVERIFY(Z.IsBlank());
    }

    void numberKeysAreFiltered()
    {
        TEditDialog T(new TNumEdit);
        // The filter judges each key by its character and not by its place: the letter and the
        // point are dropped, but the minus after two digits gets through.
        QTest::keyClicks(T.Edit, QStringLiteral("1a2.-3"));
        QCOMPARE(static_cast<QLineEdit*>(T.Edit)->text(), QStringLiteral("12-3"));
    }

    void dateExpressions_data()
    {
        QTest::addColumn<bool>("resolve");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("expression kept when not resolved") << false << "=-7" << "=-7";
        // The expected text depends on the day of the run, so the row holds a marker that
        // dateExpressions replaces with the date seven days ago.
        QTest::newRow("expression resolved") << true << "=-7" << "__resolved__";
        QTest::newRow("typed date formatted") << false << "3/5/2024" << "3/5/2024";
        QTest::newRow("two-digit year") << true << "03/05/24" << "3/5/2024";
    }
    void dateExpressions()
    {
        QFETCH(bool, resolve);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TDateEdit E;
        E.SetResolveDateExpr(resolve);
        E.SetEditText(typed);
        if (shown == QLatin1String("__resolved__"))
            shown = QDate::currentDate().addDays(-7).toString(QStringLiteral("M/d/yyyy"));
        QCOMPARE(E.text(), shown);
        // Value gives a valid date even in the row whose text stays "=-7", so an unresolved
        // expression is still evaluated when the value is asked for.
        QVERIFY(E.Value().isValid());
    }

    void dateErrors_data()
    {
        QTest::addColumn<bool>("allowBlank");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The message shows a date in the form the edit reads.
        const QString invalid = QStringLiteral("Invalid Date. Please enter a date such as 12/20/%1.").arg(QDate::currentDate().year());
        QTest::newRow("empty without AllowBlank") << false << "" << invalid;
        QTest::newRow("empty with AllowBlank") << true << "" << "";
        QTest::newRow("month 13") << true << "13/1/2024" << invalid;
    }
    void dateErrors()
    {
        QFETCH(bool, allowBlank);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TDateEdit E;
        E.SetAllowBlank(allowBlank);
        // setText only places the text. The check happens in ValidateEdit, so Failure has to wrap
        // that call and not this one.
        E.setText(typed);
        QCOMPARE(Failure([&] { E.ValidateEdit(); }), message);
        if (!message.isEmpty()) {
            // Day number 0 stands for no date, so a refused entry leaves the edit as blank as one
            // never filled.
            QCOMPARE(E.DayValue(), qint64(0));
            QCOMPARE(E.text(), QString());
        }
    }

    // An edit showing dates with the month's name asks for one in that form, and reads it.
    void invalidDateNamesTheForm_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString year = QString::number(QDate::currentDate().year());
        // With the month by name, typed numbers go in the agency's order: the month first here.
        QTest::newRow("month name, the agency's short form") << "d MMM yyyy" << "12/20/2026" << "";
        // Read month first, 20/12/2026 has month 20 and is refused. The example in the message
        // follows the display format, so it shows "20 Dec" and not "12/20".
        QTest::newRow("month name, month 20") << "d MMM yyyy" << "20/12/2026" << "Invalid Date. Please enter a date such as 20 Dec " + year + ".";
        QTest::newRow("month name, as the example") << "d MMM yyyy" << "20 Dec 2026" << "";
        QTest::newRow("numbers, month first") << "M/d/yyyy" << "20/12/2026" << "Invalid Date. Please enter a date such as 12/20/" + year + ".";
        QTest::newRow("numbers, month first, read") << "M/d/yyyy" << "12/20/2026" << "";
    }
    void invalidDateNamesTheForm()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // QCOMPARE returns from the function when it fails, so the old settings are put back by a
        // scope guard. Otherwise one failing row would change the date form for the tests after
        // it.
        const TFormatSettings was = TFormatSettings::Current();
        TFormatSettings fs = was;
        fs.ShortDateFormat = format;
        fs.DateSeparator = format.contains(u'/') ? u'/' : u' ';
        // The month names are fixed in English so that "20 Dec 2026" can be read under any system
        // locale.
        fs.ShortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        TFormatSettings::SetCurrent(fs);
        const auto restore = qScopeGuard([&] { TFormatSettings::SetCurrent(was); });
        TDateEdit E;
        E.setText(typed);
        QCOMPARE(Failure([&] { E.ValidateEdit(); }), message);
        // The three accepted spellings all mean the same day, 20 December 2026.
        if (message.isEmpty())
            QCOMPARE(E.Value(), QDate(2026, 12, 20));
    }

    void dateSavedValues()
    {
        TDateEdit E;
        E.SetValue(QDate(2024, 3, 5));
        QString Txt;
        qint64 Num = 0;
        E.GetControlValue(Txt, Num);
        QCOMPARE(Txt, QString());
        // A fixed date is saved as a day number with an empty text. The count has 30 December 1899
        // as day 0, which makes 5 March 2024 day 45356.
        QCOMPARE(Num, qint64(45356));
        E.SetResolveDateExpr(false);
        // An unresolved expression is saved as its text, so it can mean another date when it is
        // loaded on another day.
        E.SetControlValue(QStringLiteral("=+1"), 0);
        E.GetControlValue(Txt, Num);
        QCOMPARE(Txt, QStringLiteral("=+1"));
        E.SetControlValue(QString(), 0);
        QVERIFY(E.IsBlank());
    }

    void fromDateFillsEmptyToDate()
    {
        TDateEdit From, To;
        From.SetToDateControl(&To);
        From.setText(QStringLiteral("1/2/2025"));
        int Changes = 0;
        connect(&From, &TBaseEdit::OnValueChanged, this, [&Changes] { ++Changes; });
        // Validating the typed date signals one change and copies the date into the empty partner,
        // which itself needs no validation call.
        From.ValidateEdit();
        QCOMPARE(Changes, 1);
        QCOMPARE(To.Value(), QDate(2025, 1, 2));
        From.SetValue(QDate(2025, 2, 1)); // a program's write fires nothing
        QCOMPARE(Changes, 1);
    }

    void enterInValidEditPressesDefault()
    {
        TEditDialog T(new TDateEdit);
        QTest::keyClicks(T.Edit, QStringLiteral("1/2/2025"));
        // Return first validates the edit and then reaches the default button, so one key press
        // both accepts the date and clicks OK.
        QTest::keyClick(T.Edit, Qt::Key_Return);
        QCOMPARE(T.OkClicks, 1);
        QVERIFY(m_messages.isEmpty());
    }

    void enterInInvalidEditShowsMessageOnly()
    {
        TEditDialog T(new TNumEdit);
        static_cast<TNumEdit*>(T.Edit)->SetAllowBlank(false);
        static_cast<TNumEdit*>(T.Edit)->SetMin(1);
        // Clearing after the settings are made ensures that the typed 0 is the whole text.
        static_cast<QLineEdit*>(T.Edit)->clear();
        QTest::keyClicks(T.Edit, QStringLiteral("0"));
        QTest::keyClick(T.Edit, Qt::Key_Return);
        QCOMPARE(T.OkClicks, 0);
        // Comparing the whole list also proves that the message came just once, not once for the
        // key and again for a focus change.
        QCOMPARE(m_messages, QStringList{QStringLiteral("Invalid Number.  Number must be greater than 0")});
    }

    void escapePressesCancel()
    {
        TEditDialog T(new TDecimalEdit);
        QTest::keyClick(T.Edit, Qt::Key_Escape);
        QCOMPARE(T.CancelClicks, 1);
    }

    void leavingByCancelButtonDoesNotValidate()
    {
        TEditDialog T(new TDateEdit);
        // This text is no date, so any validation on the way to Cancel would show up as a message
        // and an emptied edit.
        QTest::keyClicks(T.Edit, QStringLiteral("99/99/99"));
        QTest::mouseClick(T.Cancel, Qt::LeftButton);
        // Lets work queued by the focus change run first; otherwise a late message could be missed
        // by the checks below.
        QCoreApplication::processEvents();
        QCOMPARE(T.CancelClicks, 1);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(static_cast<QLineEdit*>(T.Edit)->text(), QStringLiteral("99/99/99"));
    }

    void leavingAnInvalidEditTakesTheFocusBack()
    {
        TEditDialog T(new TDateEdit);
        QTest::keyClicks(T.Edit, QStringLiteral("99/99/99"));
        QTest::keyClick(T.Edit, Qt::Key_Tab);
        // The message and the return of the focus may arrive after the key call is over, so both
        // are polled while events are processed.
        QTRY_COMPARE(m_messages, QStringList{QStringLiteral("Invalid Date. Please enter a date such as 12/20/%1.").arg(QDate::currentDate().year())});
        QTRY_VERIFY(T.Edit->hasFocus());
        // The edit goes on refusing to be left after its message has been shown.
        QVERIFY(!static_cast<TBaseEdit*>(T.Edit)->CanExit());
    }

    void calendarChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("changes");
        // The changes column tells only whether a change is signalled; calendarChoice compares it
        // as zero or more than zero.
        QTest::newRow("clear empties the edit") << "ClearButton" << "" << 1;
        QTest::newRow("cancel keeps it") << "CancelButton" << "3/5/2024" << 0;
        QTest::newRow("ok takes the next month") << "OKButton" << "4/5/2024" << 1;
    }
    void calendarChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        QFETCH(int, changes);
        TEditDialog T(new TDateEdit);
        auto* E = static_cast<TDateEdit*>(T.Edit);
        E->SetValue(QDate(2024, 3, 5));
        int Changes = 0;
        connect(E, &TBaseEdit::OnValueChanged, this, [&Changes] { ++Changes; });
        bool Seen = false;
        // The double click opens a modal calendar and does not return until it closes. The timer
        // is therefore set beforehand and fires inside the calendar's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* C = qobject_cast<TCalendarForm*>(QApplication::activeModalWidget());
            QVERIFY(C);
            // A failed check in the lambda leaves only the lambda. Seen lets the outer function
            // notice that the calendar was never found.
            Seen = true;
            QCOMPARE(C->GetDate(), QDate(2024, 3, 5));
            QCOMPARE(C->MonthYearLabel->text(), QStringLiteral("March, 2024"));
            // Each row moves on to April, so the cancel row also shows that a month browsed in the
            // calendar is dropped.
            QTest::mouseClick(C->NextMonthButton, Qt::LeftButton);
            QCOMPARE(C->PrintDate(), QStringLiteral("04/05/24"));
            QCOMPARE(C->CalDateOfWeek(), QStringLiteral("Fri"));
            // The row names the button by its object name, so renaming it in the form breaks this
            // lookup.
            QTest::mouseClick(C->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        QTest::mouseDClick(E, Qt::LeftButton);
        QVERIFY(Seen);
        QCOMPARE(E->text(), shown);
        QCOMPARE(Changes > 0, changes > 0);
    }

    // A "from" date picked in the calendar fills an empty "to" date, as a typed one does.
    void calendarFillsTheRangePartner_data()
    {
        QTest::addColumn<QDate>("toBefore");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("toAfter");
        QTest::newRow("empty partner takes the date") << QDate() << "OKButton" << QDate(2024, 4, 5);
        QTest::newRow("partner with a date keeps it") << QDate(2024, 6, 1) << "OKButton" << QDate(2024, 6, 1);
        QTest::newRow("cleared date leaves the partner") << QDate() << "ClearButton" << QDate();
    }
    void calendarFillsTheRangePartner()
    {
        QFETCH(QDate, toBefore);
        QFETCH(QString, button);
        QFETCH(QDate, toAfter);
        TEditDialog T(new TDateEdit);
        auto* From = static_cast<TDateEdit*>(T.Edit);
        auto* To = new TDateEdit(&T.D);
        T.D.layout()->addWidget(To);
        From->SetToDateControl(To);
        From->SetValue(QDate(2024, 3, 5));
        // Set last, so the partner starts from the row's value whatever the earlier calls did to
        // it.
        To->SetValue(toBefore);
        QTimer::singleShot(0, this, [&] {
            auto* C = qobject_cast<TCalendarForm*>(QApplication::activeModalWidget());
            QVERIFY(C);
            QTest::mouseClick(C->NextMonthButton, Qt::LeftButton);
            QTest::mouseClick(C->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        QTest::mouseDClick(From, Qt::LeftButton);
        // Day number 0 is turned into a null QDate, the form in which the rows write an empty
        // partner.
        QCOMPARE(To->DayValue() == 0 ? QDate() : TDateEdit::DayValueToDate(To->DayValue()), toAfter);
    }

    // An empty handler removes the one that captured this before the test object goes away.
    void cleanupTestCase() { ControlErrors::SetHandler({}); }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_ValidatedEdits)
#include "tst_ValidatedEdits.moc"
