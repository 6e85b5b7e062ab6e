#ifndef FAKEWEBSERVICE_H
#define FAKEWEBSERVICE_H

#include "fakereply.h"
#include "fakerequest.h"
#include "httpsservice.h"
#include "testcertificates.h"

#include <QHash>
#include <QQueue>

// The local service's HTTPS server inside the test process, on a free
// loopback port, with the shared test certificates: tests script replies per
// path (enqueueReply: first in, first out, before any handler or receiver),
// install handlers and read the request log.
class FakeWebService : public HttpsService
{
    Q_OBJECT
public:
    explicit FakeWebService(const TestCertificates& certificates = TestCertificates::shared(),
                            QObject* parent = nullptr)
        : HttpsService(certificates, parent)
    {
    }

    void enqueueReply(const QString& path, const ServiceReply& reply)
    {
        scripted[path].enqueue(reply);
    }
    void clearScriptedReplies() { scripted.clear(); }

protected:
    bool holdsScriptedReply(const QString& path) const override
    {
        return !scripted.value(path).isEmpty();
    }
    bool takeScriptedReply(const QString& path, ServiceReply* reply) override
    {
        auto script = scripted.find(path);
        if (script == scripted.end() || script->isEmpty())
            return false;
        *reply = script->dequeue();
        return true;
    }

private:
    QHash<QString, QQueue<ServiceReply>> scripted;
};

#endif // FAKEWEBSERVICE_H
