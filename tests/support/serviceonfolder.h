#ifndef SERVICEONFOLDER_H
#define SERVICEONFOLDER_H

#include "fakewebservice.h"
#include "localservice.h"
#include "servicestore.h"
#include "servicetestclient.h"

#include <memory>

// The local service started on the store in a folder, as one starting on it
// is, with a client that calls it.
struct ServiceOnFolder
{
    explicit ServiceOnFolder(const QString& folder) : store(folder) {}
    bool start()
    {
        if (!store.open() || !http.start())
            return false;
        service = std::make_unique<LocalService>(&http, &store);
        service->installProcedures();
        client = std::make_unique<ServiceTestClient>(http.baseUrl());
        return true;
    }

    ServiceStore store;
    FakeWebService http;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<ServiceTestClient> client;
};

#endif // SERVICEONFOLDER_H
