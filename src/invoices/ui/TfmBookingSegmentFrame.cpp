/*
 * Edits the rows of a client dataset one at a time through a panel of edits, with a list above
 * that shows the rows as columns. UpdateFieldsFromGrid copies the current row into the edits and
 * UpdateGridFromFields writes them back; dates and times sit in separate edits but share one
 * field. A new row needs CheckAddUpdate(true) first, because it picks the number that
 * UpdateGridFromFields then stores. Changes to the edits reach SegmentChange, which sets the
 * buttons, unless m_loading shows that the frame itself is filling them.
 */
#include "invoices/ui/TfmBookingSegmentFrame.h"

#include "invoices/ui/BookingFrameRows.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/SessionRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/ui/TfmAddModifyCityCodeDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
// The callers use the result at once without a null check, so Name must be a field that the
// dataset has.
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// The input mask keeps its colon in the text when nothing is typed, so a plain isEmpty() would not
// do. ":" becomes "" and counts as blank, while "9:" becomes "9" and does not.
bool TimeBlank(const QLineEdit *E)
{
    QString t = E->text();
    t.remove(u':');
    return t.trimmed().isEmpty();
}

// The date of DateEdit at the typed time; null without a date.
void WriteDateTime(TField *Field, TDateEdit *DateEdit, QLineEdit *TimeEdit)
{
    // The date decides alone: without a valid one the field becomes null and a typed time is
    // dropped.
    const QDate d = DateEdit->Value();
    if (!d.isValid()) {
        Field->Clear();
        return;
    }
    // The empty time mask leaves midnight.
    const QString time = TimeBlank(TimeEdit) ? QStringLiteral("  :  ") : TimeEdit->text();
    // The base value is midnight of the chosen date, so the date part comes from DateEdit and the
    // time of day from the text.
    Field->SetAsDateTime(SessionRoutines::AddTimeText(time, QDateTime(d, QTime(0, 0))));
}

// Counterpart of WriteDateTime. A row saved with a date and a blank time holds midnight, so it
// comes back with "00:00" in the time edit and not with an empty one.
void ReadDateTime(TField *Field, TDateEdit *DateEdit, QLineEdit *TimeEdit)
{
    if (Field->IsNull()) {
        DateEdit->SetValue(QDate());
        TimeEdit->clear();
        return;
    }
    const QDateTime dt = Field->AsDateTime();
    DateEdit->SetValue(dt.date());
    TimeEdit->setText(dt.time().toString(QStringLiteral("hh:mm")));
}

// Text for the two date columns; a null field gives an empty cell.
QString DateTimeText(TField *Field)
{
    if (Field->IsNull())
        return QString();
    const QDateTime dt = Field->AsDateTime();
    QString text = SessionRoutines::DateToText(dt.date());
    // A blank time is stored as midnight, so midnight is shown as the date alone. A time really
    // entered as 00:00 looks the same in the list.
    if (dt.time() != QTime(0, 0))
        text += u' ' + dt.time().toString(QStringLiteral("hh:mm"));
    return text;
}
} // namespace

using BookingFrameRows::UpperEdit;

// Builds the edits, the list columns and the connections in that order. The edits are children of
// Panel2 and Delete All is a child of PanelButtons, so Qt deletes them along with those panels.
TfmBookingSegmentFrame::TfmBookingSegmentFrame(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmBookingSegmentFrame"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    // Puts the label in Col and the widget in Col + 1. Without a caption the widget still goes to
    // Col + 1: BtnDepartCity is placed with Col 1 and lands in column 2, just right of its edit in
    // column 1.
    auto place = [this, grid](const char *Caption, QWidget *W, const char *Name, int Row, int Col) {
        W->setObjectName(QString::fromLatin1(Name));
        if (Caption) {
            auto *l = new QLabel(QString::fromLatin1(Caption), Panel2);
            l->setBuddy(W);
            grid->addWidget(l, Row, Col);
        }
        grid->addWidget(W, Row, Col + 1);
    };
    auto timeEdit = [this] {
        auto *e = new QLineEdit(Panel2);
        e->setInputMask(QStringLiteral("99:99"));
        return e;
    };
    EditDepartCity = UpperEdit(Panel2, 3);
    EditArrivalCity = UpperEdit(Panel2, 3);
    EditSDepartDate = new TDateEdit(Panel2);
    EditSDepartDate->SetAllowBlank(true);
    EditDepartTime = timeEdit();
    EditSArrivalDate = new TDateEdit(Panel2);
    // A blank date must be possible, since it is how a null date and time is shown and entered.
    EditSArrivalDate->SetAllowBlank(true);
    EditArrivalTime = timeEdit();
    EditAirline = UpperEdit(Panel2, 3);
    EditFlightNo = new QLineEdit(Panel2);
    EditFlightNo->setMaxLength(4);
    CheckBoxConnection = new QCheckBox(QStringLiteral("Connection"), Panel2);
    EditFare = new TDecimalEdit(Panel2);
    EditFare->SetIsCurrency(true);
    EditFareBasis = UpperEdit(Panel2, 15);
    EditTktDesig = UpperEdit(Panel2, 15);
    EditClassOfSvc = UpperEdit(Panel2, 2);
    EditMileage = new TDecimalEdit(Panel2);
    // Mileage goes into an integer field, so the edit takes no decimals; blank is not allowed
    // either, and ClearFields sets it to 0.
    EditMileage->SetDecimals(0);
    EditMileage->SetAllowBlank(false);
    BtnDepartCity = new QPushButton(QStringLiteral("Depart City"), Panel2);
    BtnArriveCity = new QPushButton(QStringLiteral("Arrive City"), Panel2);
    place("Depart", EditDepartCity, "EditDepartCity", 0, 0);
    place(nullptr, BtnDepartCity, "BtnDepartCity", 0, 1);
    place("Arrive", EditArrivalCity, "EditArrivalCity", 0, 3);
    place(nullptr, BtnArriveCity, "BtnArriveCity", 0, 4);
    place("Depart Date", EditSDepartDate, "EditSDepartDate", 1, 0);
    place("Time", EditDepartTime, "EditDepartTime", 1, 2);
    place("Arrive Date", EditSArrivalDate, "EditSArrivalDate", 2, 0);
    place("Time", EditArrivalTime, "EditArrivalTime", 2, 2);
    place("Airline", EditAirline, "EditAirline", 3, 0);
    place("Flight No", EditFlightNo, "EditFlightNo", 3, 2);
    place(nullptr, CheckBoxConnection, "CheckBoxConnection", 3, 4);
    place("Fare", EditFare, "EditFare", 4, 0);
    place("Fare Basis", EditFareBasis, "EditFareBasis", 4, 2);
    place("Tkt Desig", EditTktDesig, "EditTktDesig", 5, 0);
    place("Class", EditClassOfSvc, "EditClassOfSvc", 5, 2);
    place("Mileage", EditMileage, "EditMileage", 6, 0);

    DeleteAllButton = new QPushButton(QStringLiteral("Dele&te All"), PanelButtons);
    DeleteAllButton->setObjectName(QStringLiteral("DeleteAllButton"));
    // There is no row to delete yet; from here on EnableButtons decides by the rows in the
    // dataset.
    DeleteAllButton->setEnabled(false);
    PanelButtons->layout()->addWidget(DeleteAllButton);

    // The second argument names the dataset field behind the column. Columns with OnGetText build
    // their text themselves, and these callbacks reach the row through Sender's dataset.
    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Depart"), QStringLiteral("DepartCity"));
    columns.Add(QStringLiteral("Arrive"), QStringLiteral("ArriveCity"));
    columns.Add(QStringLiteral("A/L"), QStringLiteral("Airline"));
    columns.Add(QStringLiteral("Depart Date"), QStringLiteral("DepartDateTime")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = DateTimeText(F(*Sender.Dataset(), "DepartDateTime"));
        };
    columns.Add(QStringLiteral("Arrive Date"), QStringLiteral("ArriveDateTime")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = DateTimeText(F(*Sender.Dataset(), "ArriveDateTime"));
        };
    columns.Add(QStringLiteral("Flight No"), QStringLiteral("FlightNo"));
    columns.Add(QStringLiteral("Cnx"), QStringLiteral("Connection"));
    TCDSListColumn &fare = columns.Add(QStringLiteral("Fare"), QStringLiteral("Fare"));
    fare.Alignment = Qt::AlignRight;
    // The fare is held as a whole number of cents, so the raw field value would be misleading in
    // the list.
    fare.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(F(*Sender.Dataset(), "Fare")->AsLargeInt());
    };
    columns.Add(QStringLiteral("Basis"), QStringLiteral("FareBasis"));
    columns.Add(QStringLiteral("Class"), QStringLiteral("ClassOfSvc"));
    columns.Add(QStringLiteral("Tkt Desig"), QStringLiteral("TicketDesig"));
    columns.Add(QStringLiteral("Mileage"), QStringLiteral("Mileage")).Alignment = Qt::AlignRight;
    columns.Add(QStringLiteral("IndexNo"), QStringLiteral("IndexNo")).Alignment = Qt::AlignRight;

    // The casts give the braced list one element type; without them the mix of QLineEdit and
    // derived pointers would not compile.
    for (QLineEdit *e : {EditDepartCity, EditArrivalCity, EditDepartTime, EditArrivalTime, EditAirline, EditFlightNo,
                         EditFareBasis, EditTktDesig, EditClassOfSvc, static_cast<QLineEdit *>(EditSDepartDate),
                         static_cast<QLineEdit *>(EditSArrivalDate), static_cast<QLineEdit *>(EditFare),
                         static_cast<QLineEdit *>(EditMileage)})
        connect(e, &QLineEdit::textChanged, this, &TfmBookingSegmentFrame::SegmentChange);
    connect(CheckBoxConnection, &QCheckBox::toggled, this, &TfmBookingSegmentFrame::SegmentChange);
    connect(BtnDepartCity, &QPushButton::clicked, this, &TfmBookingSegmentFrame::BtnDepartCityClick);
    // Both city buttons share one slot, which tells them apart by sender().
    connect(BtnArriveCity, &QPushButton::clicked, this, &TfmBookingSegmentFrame::BtnDepartCityClick);
    connect(DeleteAllButton, &QPushButton::clicked, this, &TfmBookingSegmentFrame::DeleteAllButtonClick);
    // Must stay last: it touches the edits and, through EnableButtons, DeleteAllButton, so all of
    // them have to exist by now.
    ClearFields();
}

TfmBookingSegmentFrame::~TfmBookingSegmentFrame() = default;

void TfmBookingSegmentFrame::Translate()
{
    // The frame's own table is loaded before the base class translates.
    LoadTranslations(QStringLiteral("FmBookingSegmentFrame"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TfmBookingSegmentFrame::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    // Each setter below may emit textChanged. The flag keeps SegmentChange from judging a
    // half-filled panel; it is called once at the end instead.
    m_loading = true;
    EditDepartCity->setText(F(ds, "DepartCity")->AsString());
    EditArrivalCity->setText(F(ds, "ArriveCity")->AsString());
    ReadDateTime(F(ds, "DepartDateTime"), EditSDepartDate, EditDepartTime);
    ReadDateTime(F(ds, "ArriveDateTime"), EditSArrivalDate, EditArrivalTime);
    EditAirline->setText(F(ds, "Airline")->AsString());
    EditFlightNo->setText(F(ds, "FlightNo")->AsString());
    // Only "X" ticks the box; "O", an empty value or anything else leaves it clear.
    // UpdateGridFromFields writes one of the two letters.
    CheckBoxConnection->setChecked(F(ds, "Connection")->AsString() == QLatin1String("X"));
    EditFare->SetValue(F(ds, "Fare")->AsLargeInt());
    EditFareBasis->setText(F(ds, "FareBasis")->AsString());
    EditTktDesig->setText(F(ds, "TicketDesig")->AsString());
    EditClassOfSvc->setText(F(ds, "ClassOfSvc")->AsString());
    EditMileage->SetValue(F(ds, "Mileage")->AsInteger());
    m_loading = false;
    SegmentChange();
}

// Writes the edits into the current row. The row has to be open for changes already, as nothing
// here starts or posts an edit.
void TfmBookingSegmentFrame::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    F(ds, "DepartCity")->SetAsString(EditDepartCity->text());
    F(ds, "ArriveCity")->SetAsString(EditArrivalCity->text());
    WriteDateTime(F(ds, "DepartDateTime"), EditSDepartDate, EditDepartTime);
    WriteDateTime(F(ds, "ArriveDateTime"), EditSArrivalDate, EditArrivalTime);
    F(ds, "Airline")->SetAsString(EditAirline->text());
    F(ds, "FlightNo")->SetAsString(EditFlightNo->text());
    F(ds, "Connection")->SetAsString(CheckBoxConnection->isChecked() ? QStringLiteral("X") : QStringLiteral("O"));
    F(ds, "Fare")->SetAsLargeInt(EditFare->Value());
    F(ds, "FareBasis")->SetAsString(EditFareBasis->text());
    F(ds, "TicketDesig")->SetAsString(EditTktDesig->text());
    F(ds, "ClassOfSvc")->SetAsString(EditClassOfSvc->text());
    F(ds, "Mileage")->SetAsInteger(qint32(EditMileage->Value()));
    // Only a row whose IndexNo reads 0 takes the number, so changing an existing row keeps its
    // place. Setting SegmentIndexNo back to -1 makes sure a number is handed out once.
    if (F(ds, "IndexNo")->AsInteger() == 0 && SegmentIndexNo > 0) {
        F(ds, "IndexNo")->SetAsInteger(SegmentIndexNo);
        SegmentIndexNo = -1;
    }
}

void TfmBookingSegmentFrame::ClearFields()
{
    // Clearing fires the same signals as typing, so they are muted until the buttons are set
    // explicitly below.
    m_loading = true;
    for (QLineEdit *e : {EditDepartCity, EditArrivalCity, EditDepartTime, EditArrivalTime, EditAirline, EditFlightNo,
                         EditFareBasis, EditTktDesig, EditClassOfSvc})
        e->clear();
    EditSDepartDate->SetValue(QDate());
    EditSArrivalDate->SetValue(QDate());
    CheckBoxConnection->setChecked(false);
    EditFare->SetValue(0);
    EditMileage->SetValue(0);
    m_loading = false;
    EnableButtons(false, false, false);
}

// Prepares the number for a new row. An update drops any number left over from an earlier add.
void TfmBookingSegmentFrame::CheckAddUpdate(bool IsAdd)
{
    if (!IsAdd) {
        SegmentIndexNo = -1;
        return;
    }
    // Numbered after the last row, not by count: deletions leave gaps.
    TClientDataSet &ds = *Dataset();
    // With an empty dataset this stays 0, so the first segment gets 1. With rows numbered 1, 2 and
    // 4 the last one gives 4 and the new segment gets 5.
    int last = 0;
    if (ds.RecordCount() > 0) {
        // Last() moves the dataset's cursor, so the position is remembered and restored; otherwise
        // the current row would have changed after the check.
        const int keep = ds.RecNo();
        ds.Last();
        last = F(ds, "IndexNo")->AsInteger();
        if (keep > 0)
            ds.SetRecNo(keep);
    }
    SegmentIndexNo = last + 1;
}

// Every change of the buttons passes through here, so Delete All is worked out again from the rows
// whatever the three flags say.
void TfmBookingSegmentFrame::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn, DeleteBtn);
    DeleteAllButton->setEnabled(BookingFrameRows::HasRows(*this));
}

void TfmBookingSegmentFrame::SegmentChange()
{
    // Set while the frame fills or clears the edits itself.
    if (m_loading)
        return;
    // DeleteButton's own state is passed back in, so typing leaves Delete as it was.
    EnableButtons(!EditDepartCity->text().isEmpty(), !EditArrivalCity->text().isEmpty(), DeleteButton->isEnabled());
}

// Looks up a city code for one of the two city edits, starting from the code already typed there.
void TfmBookingSegmentFrame::BtnDepartCityClick()
{
    // Any sender other than BtnArriveCity means the departure city.
    QLineEdit *edit = sender() == BtnArriveCity ? EditArrivalCity : EditDepartCity;
    TfmAddModifyCityCodeDlg dlg(this);
    dlg.AllowDoubleClickToSelect = true;
    dlg.SelCityCode = edit->text().trimmed();
    // Cancelling, or accepting without a code, leaves the edit untouched. Setting a different text
    // fires textChanged, so the buttons follow through SegmentChange.
    if (dlg.exec() == QDialog::Accepted && !dlg.SelCityCode.isEmpty())
        edit->setText(dlg.SelCityCode);
}

void TfmBookingSegmentFrame::DeleteAllButtonClick()
{
    if (ReadOnly())
        return;
    // The rows go first: ClearFields ends in EnableButtons, which asks whether rows are left to
    // decide on Delete All.
    BookingFrameRows::DeleteAll(*this);
    ClearFields();
}
