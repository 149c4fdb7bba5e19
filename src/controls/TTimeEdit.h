#pragma once
// A time-of-day combo box: an editable text over a list of times a fixed
// step apart ("12:00 AM", "12:15 AM", ...). A typed time that is not in the
// list is added to it in order. Values are fractions of a day; -1 means no
// time (an empty or unreadable text).

#include <QtWidgets/QComboBox>

class TTimeEdit : public QComboBox
{
    Q_OBJECT

public:
    explicit TTimeEdit(QWidget* Parent = nullptr);

    int MinuteIntervals() const { return m_minuteIntervals; }
    // 1..60; anything else is ignored and the list stays as it was.
    void SetMinuteIntervals(int Value);
    // "AMPM" stands for the AM/PM marker; the rest is a Qt time format.
    QString FormatNormalTime() const { return m_formatNormal; }
    void SetFormatNormalTime(const QString& Value);
    QString FormatMilitaryTime() const { return m_formatMilitary; }
    void SetFormatMilitaryTime(const QString& Value);
    bool Military() const { return m_military; }
    void SetMilitary(bool Value);
    // Earliest time listed (fraction of a day).
    double StartTime() const { return m_startTime; }
    void SetStartTime(double Value);
    bool AutoUpdateList() const { return m_autoUpdateList; }
    void SetAutoUpdateList(bool Value);

    // The text as a fraction of a day; -1 when empty or unreadable.
    double Value() const;
    // A negative value empties the text; otherwise only the time part is shown.
    void SetValue(double Value);

    void UpdateList();
    // Selects the first item not earlier than the time of Value (a date-time
    // in days) by more than half a step; else the first item.
    void GotoClosestTime(double Value);

    // The fraction of a day Text reads as; -1 when it is no time.
    static double ReadTime(const QString& Text);
    QString FormatTime(double Value) const;

private:
    QString Format() const;
    void AddTime(double Value);
    void TextChanged(const QString& Text);

    int m_minuteIntervals = 30;
    QString m_formatNormal = QStringLiteral("h:mm AMPM");
    QString m_formatMilitary = QStringLiteral("hh:mm");
    bool m_military = false;
    double m_startTime = 0;
    bool m_autoUpdateList = false;
    bool m_adding = false;
};
