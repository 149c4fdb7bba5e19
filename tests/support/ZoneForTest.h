#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process runs in another time zone until this goes out of scope.
// Conversions remembered for a minute (LocalTimeMemo) may still answer for
// the old zone: a test picks dates no earlier test of its process converts.
class TZoneForTest
{
public:
    explicit TZoneForTest(const char *Zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", Zone);
        tzset();
    }
    ~TZoneForTest()
    {
        if (m_had)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    TZoneForTest(const TZoneForTest &) = delete;
    TZoneForTest &operator=(const TZoneForTest &) = delete;

private:
    bool m_had;
    QByteArray m_zone;
};
