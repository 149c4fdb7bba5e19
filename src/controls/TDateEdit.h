#pragma once
// A date edit. Its value is a whole day as the desktop counts dates (days since
// 30 December 1899, 0 = no date). A typed text goes through the program's date parser,
// so "=" starts an expression relative to today ("=-7"); with ResolveDateExpr off the
// expression stays as typed (and is evaluated again whenever it is read back). A double
// click opens the calendar.

#include "controls/TBaseEdit.h"

#include <QtCore/QDate>

class TDateEdit : public TBaseEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget* Parent = nullptr);

    // The typed date; an invalid one raises InvalidDateText.
    static qint64 TextToDate(const QString& Text, int Order);
    // "Invalid Date. ..." with an example date in Format ("c" or empty: the short date).
    static QString InvalidDateText(const QString& Format = QString());
    static QDate DayValueToDate(qint64 Value);
    static qint64 DateToDayValue(const QDate& Date);

    void SetAllowBlank(bool Allow) { m_allowBlank = Allow; }
    // Validates, then the date (null when blank).
    QDate Value();
    // Shows Date; fires no change.
    void SetValue(const QDate& Date);
    qint64 DayValue() const { return fVal; }

    bool ResolveDateExpr() const { return m_resolveDateExpr; }
    void SetResolveDateExpr(bool Resolve) { m_resolveDateExpr = Resolve; }
    // "c": the locale's short date; otherwise a Qt date format.
    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString& Format) { m_dateFormat = Format; }
    QString DefaultDate() const { return m_defaultDate; }
    // Shows the default resolved, whatever ResolveDateExpr says.
    void SetDefaultDate(const QString& Text);
    TDateEdit* ToDateControl() const { return m_toDateControl; }
    // A "from" date that is set fills this "to" date while it is empty.
    void SetToDateControl(TDateEdit* Edit) { m_toDateControl = Edit; }
    int DateOrder() const { return m_dateOrder; }

    void SetEditText(const QString& Text) override;
    void ValidateEdit() override;
    void SetParamValue(TParam& P) override;
    void GetControlValue(QString& TxtValue, qint64& NumValue) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

    // Opens the calendar on the edit's date; OK takes its date or clears the edit.
    void ShowCalendar();

protected:
    void mouseDoubleClickEvent(QMouseEvent* E) override;

private:
    QString FormatValue(qint64 Value) const;
    // A "from" date that is set fills an empty "to" date.
    void FillToDate();

    // Typed numbers in the agency's month-first order, read day first.
    QString DayFirst(const QString& Text) const;

    bool m_monthFirst = false;
    bool m_resolveDateExpr = true;
    QString m_dateFormat = QStringLiteral("c");
    QString m_defaultDate;
    int m_dateOrder = 0;
    TDateEdit* m_toDateControl = nullptr;
};
