/*
 * Builds a modal-style calendar dialog in code and hands the picked day back as a date and as two
 * ready-made strings. The calendar widget's selection is the one place the date is held; the month
 * buttons and the year box change it through SetDate, and clicks in the grid arrive through
 * CalendarChange. Both paths end in RefreshTexts, which derives the heading, the year box and the
 * strings from the selection. OK and Clear both accept the dialog and differ in whether those
 * strings are filled or empty.
 */
#include "controls/TCalendarForm.h"

#include "controls/DialogKeys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

TCalendarForm::TCalendarForm(QWidget* Owner)
    : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("CalendarForm"));
    setWindowTitle(tr("Calendar"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* Outer = new QVBoxLayout(this);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->addWidget(Panel1);
    auto* Main = new QVBoxLayout(Panel1);

    auto* Top = new QHBoxLayout;
    PrevMonthButton = new QToolButton(Panel1);
    PrevMonthButton->setObjectName(QStringLiteral("PrevMonthButton"));
    PrevMonthButton->setArrowType(Qt::LeftArrow);
    PrevMonthButton->setToolTip(tr("Previous Month"));
    PrevMonthButton->setStatusTip(PrevMonthButton->toolTip());
    MonthYearLabel = new QLabel(QStringLiteral("February, 1995"), Panel1);
    MonthYearLabel->setObjectName(QStringLiteral("MonthYearLabel"));
    MonthYearLabel->setAlignment(Qt::AlignCenter);
    NextMonthButton = new QToolButton(Panel1);
    NextMonthButton->setObjectName(QStringLiteral("NextMonthButton"));
    NextMonthButton->setArrowType(Qt::RightArrow);
    NextMonthButton->setToolTip(tr("Next Month"));
    NextMonthButton->setStatusTip(NextMonthButton->toolTip());
    Top->addWidget(PrevMonthButton);
    Top->addWidget(MonthYearLabel, 1);
    Top->addWidget(NextMonthButton);
    Main->addLayout(Top);

    TimeLabel = new QLabel(tr("Time "), Panel1);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->hide();
    DTPicker = new QTimeEdit(Panel1);
    DTPicker->setObjectName(QStringLiteral("DTPicker"));
    DTPicker->hide();

    Calendar = new QCalendarWidget(Panel1);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // The form's own arrow buttons replace the built-in bar. They move the selected date and not
    // just the page shown, so heading and selection stay in step.
    Calendar->setNavigationBarVisible(false);
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Main->addWidget(Calendar, 1);

    auto* Bottom = new QHBoxLayout;
    GroupBox1 = new QGroupBox(tr("Year Selection"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* YearRow = new QHBoxLayout(GroupBox1);
    Label1 = new QLabel(tr("&Year"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    SpinButton1 = new QSpinBox(GroupBox1);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setRange(1900, 2100);
    Label1->setBuddy(SpinButton1);
    YearRow->addWidget(Label1);
    YearRow->addWidget(SpinButton1);
    Bottom->addWidget(GroupBox1);
    Bottom->addStretch(1);
    auto* Buttons = new QVBoxLayout;
    OKButton = new QPushButton(tr("&OK"), Panel1);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    ClearButton = new QPushButton(tr("Clea&r"), Panel1);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    CancelButton = new QPushButton(tr("&Cancel"), Panel1);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    DialogKeys::SetCancelButton(CancelButton);
    Buttons->addWidget(OKButton);
    Buttons->addWidget(ClearButton);
    Buttons->addWidget(CancelButton);
    Bottom->addLayout(Buttons);
    Main->addLayout(Bottom);

    setTabOrder(Calendar, SpinButton1);
    setTabOrder(SpinButton1, OKButton);
    setTabOrder(OKButton, ClearButton);
    setTabOrder(ClearButton, CancelButton);

    connect(PrevMonthButton, &QToolButton::clicked, this, &TCalendarForm::PrevMonthButtonClick);
    connect(NextMonthButton, &QToolButton::clicked, this, &TCalendarForm::NextMonthButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &TCalendarForm::OKButtonClick);
    connect(ClearButton, &QPushButton::clicked, this, &TCalendarForm::ClearButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TCalendarForm::CalendarChange);
    // The signal's date argument is dropped, since OKButtonClick reads the selection itself.
    connect(Calendar, &QCalendarWidget::activated, this, &TCalendarForm::OKButtonClick);
    // Keeps month and day while changing the year; 29 February 2024 moved to 2023 becomes 28
    // February. When the years already agree nothing is set.
    connect(SpinButton1, &QSpinBox::valueChanged, this, [this](int Year) {
        const QDate D = GetDate();
        if (D.year() != Year)
            SetDate(D.addYears(Year - D.year()));
    });
    // Key presses go to the table view inside the calendar, so a filter on the calendar widget
    // itself would not see them.
    if (auto* Grid = Calendar->findChild<QTableView*>())
        Grid->installEventFilter(this);

    // Needs the widgets above to exist, as it writes to the label and the year box.
    SetDate(QDate::currentDate());
    Created();
}

// Refreshes explicitly because the calendar emits selectionChanged only when the date differs. A
// new calendar already has today selected, so without this call the constructor's placeholder
// heading would remain.
void TCalendarForm::SetDate(const QDate& Date)
{
    Calendar->setSelectedDate(Date);
    Calendar->setCurrentPage(Date.year(), Date.month());
    RefreshTexts();
}

QDate TCalendarForm::GetDate() const
{
    return Calendar->selectedDate();
}

// For 5 March 2024 the strings become "Tue" and "03/05/24", and the heading "March, 2024". It runs
// on every selection change, so after a cancel the strings still describe the last day browsed.
void TCalendarForm::RefreshTexts()
{
    const QDate D = GetDate();
    m_calDateOfWeek = D.toString(QStringLiteral("ddd"));
    m_printDate = D.toString(QStringLiteral("MM/dd/yy"));
    MonthYearLabel->setText(D.toString(QStringLiteral("MMMM, yyyy")));
    // The box holds 1900 to 2100 and clamps other years. With signals on, a date in 1850 would set
    // it to 1900, and the handler would then move the date itself to 1900.
    const QSignalBlocker Block(SpinButton1);
    SpinButton1->setValue(D.year());
}

void TCalendarForm::CalendarChange()
{
    const QDate D = GetDate();
    Calendar->setCurrentPage(D.year(), D.month());
    RefreshTexts();
}

// addMonths clips the day to the month's length: 31 March goes back to 28 or 29 February, and
// stepping forward again gives that day in March, not the 31st.
void TCalendarForm::PrevMonthButtonClick()
{
    SetDate(GetDate().addMonths(-1));
}

void TCalendarForm::NextMonthButtonClick()
{
    SetDate(GetDate().addMonths(1));
}

// Refills the strings even if the date has not changed, which matters when an earlier Clear on the
// same form emptied them.
void TCalendarForm::OKButtonClick()
{
    RefreshTexts();
    accept();
}

// The selected date stays as it was, so a caller recognises a cleared result by the empty strings,
// not by GetDate. Calling RefreshTexts here would fill them again.
void TCalendarForm::ClearButtonClick()
{
    m_printDate.clear();
    m_calDateOfWeek.clear();
    accept();
}

// A printable key other than space accepts the selected day, and returning true keeps that key
// from the grid: typing 7 with the 5th selected returns the 5th. Arrow keys carry no text and
// Enter's is not printable, so both pass on to the base class.
bool TCalendarForm::eventFilter(QObject* Watched, QEvent* E)
{
    if (E->type() == QEvent::KeyPress) {
        const QString T = static_cast<QKeyEvent*>(E)->text();
        if (!T.isEmpty() && T.at(0).isPrint() && T.at(0) != QLatin1Char(' ')) {
            OKButtonClick();
            return true;
        }
    }
    return TfmBaseDlg::eventFilter(Watched, E);
}

void TCalendarForm::FormShow()
{
    adjustSize();
}
