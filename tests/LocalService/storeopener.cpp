// Opens the local service's store in the folder given and ends: 0 when it
// opened, 1 when it did not. Tests stop it part-way through what the open
// does to an older store. Given a chat domain and pairs of a time (ms) and a
// copy of a one-to-one message as the chat server sends it, it also keeps
// each in the one-to-one archive at that time, as a service started anew
// would: 1 when one is not kept.

#include "servicestore.h"
#include "userchatarchive.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The folder alone, or with a domain and pairs of a time and a copy.
    if (argc < 2 || (argc > 2 && (argc < 5 || argc % 2 == 0))) {
        std::fprintf(stderr, "usage: storeopener FOLDER [DOMAIN (MS COPY)...]\n");
        return 2;
    }
    ServiceStore store(QString::fromLocal8Bit(argv[1]));
    if (!store.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(store.errorString()));
        return 1;
    }
    for (int i = 3; i + 1 < argc; i += 2) {
        QDomDocument copy;
        if (!copy.setContent(QString::fromUtf8(argv[i + 1])) ||
            UserChatArchive(&store, QString::fromLocal8Bit(argv[2]))
                    .record(copy.documentElement(), QByteArray(argv[i]).toLongLong()) !=
                UserChatArchive::Recorded::Kept) {
            std::fprintf(stderr, "not kept: %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
