/*
 * Keeps one process-wide map from upper-cased class names to report creators, and makes reports
 * through the creators. Registering, testing, listing and finding each hold the map's mutex, so
 * they can run on several threads at once, while Create uses the creator inside its own object and
 * needs no lock.
 */
#include "reporting/reports/TReportClass.h"

#include "reporting/reports/TrmBaseReport.h"

#include <QHash>
#include <QMutex>

namespace
{
struct TRegistry
{
    QMutex lock;
    QHash<QString, TReportClass> classes; // by upper-cased name
};

TRegistry &Registry()
{
    // A function-local static is built at its first use, so registrations made while other source
    // files initialize their statics find a ready map.
    static TRegistry registry;
    return registry;
}
} // namespace

TReportClass::TReportClass(const QString &ClassName, TCreator Creator)
    : m_className(ClassName), m_creator(std::move(Creator))
{
}

std::unique_ptr<TrmBaseReport> TReportClass::Create(bool ForPrinting) const
{
    if (!m_creator)
        throw Exception(QStringLiteral("Report Class Not Assigned"));
    return m_creator(ForPrinting);
}

void TReportClass::Register(const TReportClass &ReportClass)
{
    TRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    r.classes.insert(ReportClass.ClassName().toUpper(), ReportClass);
}

bool TReportClass::IsRegistered(const QString &ClassName)
{
    TRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    return r.classes.contains(ClassName.toUpper());
}

QStringList TReportClass::RegisteredNames()
{
    TRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    QStringList names;
    for (const TReportClass &c : std::as_const(r.classes))
        names << c.ClassName();
    names.sort(Qt::CaseInsensitive);
    return names;
}

TReportClass TReportClass::Find(const QString &ClassName)
{
    TRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    const auto it = r.classes.constFind(ClassName.toUpper());
    if (it == r.classes.constEnd())
        throw Exception(QStringLiteral("Report Class Not Registered: %1").arg(ClassName));
    // Returned by value, so the caller's reference stays usable after a later registration
    // replaces the entry.
    return *it;
}
