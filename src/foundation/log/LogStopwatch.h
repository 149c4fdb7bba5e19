#pragma once

#include <QElapsedTimer>
#include <QString>

// Times a query or call for its log line. Lines over the limit carry "[Slow]"
// and go out at priority 1.
class TLogStopwatch
{
public:
    static constexpr qint64 SlowQueryMs = 5000;    // one query
    static constexpr qint64 SlowRequestMs = 15000; // a whole data request

    TLogStopwatch() { m_timer.start(); }
    void Restart() { m_timer.restart(); }
    qint64 ElapsedMs() const { return m_timer.elapsed(); }
    // The seconds as "0.00".
    QString SecondsText() const { return QString::number(double(m_timer.elapsed()) / 1000.0, 'f', 2); }
    // Strictly above the limit.
    bool IsSlow(qint64 limitMs) const { return m_timer.elapsed() > limitMs; }
    static QString SlowMark() { return QStringLiteral("[Slow]"); }

private:
    QElapsedTimer m_timer;
};
