#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TrmBaseReport;

// A reference to a report module class: dialogs hold one and create the
// report through it without knowing the class, for printing (the printer
// engine) or for a document. Report classes register under their class name
// and are looked up by it, letter case ignored.
class TReportClass
{
public:
    using TCreator = std::function<std::unique_ptr<TrmBaseReport>(bool ForPrinting)>;

    TReportClass() = default;
    TReportClass(const QString &ClassName, TCreator Creator);
    template <class T> static TReportClass Of(const QString &ClassName)
    {
        return TReportClass(ClassName, [](bool ForPrinting) { return std::unique_ptr<TrmBaseReport>(new T(ForPrinting)); });
    }

    bool IsNull() const { return !m_creator; }
    QString ClassName() const { return m_className; }
    // Raises "Report Class Not Assigned" for a null reference.
    std::unique_ptr<TrmBaseReport> Create(bool ForPrinting) const;

    // A second registration of a name replaces the first.
    static void Register(const TReportClass &ReportClass);
    template <class T> static void Register(const QString &ClassName) { Register(Of<T>(ClassName)); }
    static bool IsRegistered(const QString &ClassName);
    static QStringList RegisteredNames();
    // Raises "Report Class Not Registered: <ClassName>" for an unknown name.
    static TReportClass Find(const QString &ClassName);

private:
    QString m_className;
    TCreator m_creator;
};

// VESKO_REGISTER_REPORT_CLASS(TrmX) in the report's own .cpp.
#define VESKO_REGISTER_REPORT_CLASS(Class)                                                                  \
    namespace                                                                                               \
    {                                                                                                       \
    const bool registered_##Class = (TReportClass::Register<Class>(QStringLiteral(#Class)), true);         \
    }
