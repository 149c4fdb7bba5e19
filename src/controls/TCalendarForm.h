#pragma once
// The calendar a date edit opens: a month grid with month and year steps. OK (also a
// double click on a day, or a character typed in the grid) takes the day; Clear closes
// with OK and no date, and the edit is emptied; Cancel leaves the edit as it was.

#include "controls/TfmBaseDlg.h"

#include <QtCore/QDate>

class QCalendarWidget;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

class TCalendarForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TCalendarForm(QWidget* Owner = nullptr);

    void SetDate(const QDate& Date);
    QDate GetDate() const;
    // The chosen day as "MM/dd/yy"; empty after Clear.
    QString PrintDate() const { return m_printDate; }
    // Its weekday as "ddd".
    QString CalDateOfWeek() const { return m_calDateOfWeek; }

    QFrame* Panel1 = nullptr;
    QLabel* MonthYearLabel = nullptr;
    QToolButton* PrevMonthButton = nullptr;
    QToolButton* NextMonthButton = nullptr;
    QLabel* TimeLabel = nullptr;
    QCalendarWidget* Calendar = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* SpinButton1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QTimeEdit* DTPicker = nullptr;

public slots:
    void PrevMonthButtonClick();
    void NextMonthButtonClick();
    void OKButtonClick();
    void ClearButtonClick();
    void CalendarChange();

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;
    void FormShow() override;

private:
    void RefreshTexts();

    QString m_printDate;
    QString m_calDateOfWeek;
};
