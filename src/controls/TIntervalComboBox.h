#pragma once
// A length of time written as words ("15 minutes", "2 hours", "1 day") in an
// editable combo box. The value is kept in days; reading a typed text that is
// not a whole number followed by one unit word raises
// 'Invalid time interval "<text>"'.

#include <QtWidgets/QComboBox>

class TIntervalComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TIntervalComboBox(QWidget* Parent = nullptr);

    // The list a form gives it instead of the default one.
    void SetItems(const QStringList& Items, int Selected = -1);

    double Interval() const;
    void SetInterval(double Days);
    double AsDays() const { return Interval(); }
    void SetAsDays(double Days) { SetInterval(Days); }
    double AsHours() const;
    void SetAsHours(double Hours) { SetInterval(Hours / 24.0); }
    double AsMinutes() const;
    void SetAsMinutes(double Minutes) { SetInterval(Minutes / 1440.0); }

    // "0 minutes", "1 minute", "90 minutes", "2 hours", "36 hours", "1 day".
    static QString FormatInterval(double Days);
    // Days of Text; 0 for an empty text; raises for a malformed one.
    static double ReadInterval(const QString& Text);

private:
    double m_interval = 0;
};
