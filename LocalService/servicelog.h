#ifndef SERVICELOG_H
#define SERVICELOG_H

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(serviceLog)

// The local service's log. Each line goes out as a Qt message in the
// category "quorvel.service" (debug lines off unless the logging rules turn
// them on): to the console for the service's program, to whatever handles
// Qt's messages in a process that runs the service in it. While a listener
// is set (a test that reads the service's log), the lines go to it instead.
class ServiceLog
{
public:
    enum Level
    {
        Error,
        Warning,
        Info,
        Debug
    };
    using Listener = std::function<void(Level level, const QString& text)>;

    static void write(Level level, const QString& text);
    // An empty listener stops the listening.
    static void setListener(const Listener& listener);
};

#define SERVICE_ERROR(text) ServiceLog::write(ServiceLog::Error, (text))
#define SERVICE_WARN(text) ServiceLog::write(ServiceLog::Warning, (text))
#define SERVICE_INFO(text) ServiceLog::write(ServiceLog::Info, (text))
#define SERVICE_DEBUG(text)                                                                        \
    do {                                                                                           \
        if (serviceLog().isDebugEnabled())                                                         \
            ServiceLog::write(ServiceLog::Debug, (text));                                          \
    } while (false)

#endif // SERVICELOG_H
