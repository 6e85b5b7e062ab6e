// Opens the local service's store in the folder given and ends: 0 when it
// opened, 1 when it did not. Tests stop it part-way through what the open
// does to an older store.

#include "servicestore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: storeopener FOLDER\n");
        return 2;
    }
    ServiceStore store(QString::fromLocal8Bit(argv[1]));
    if (!store.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(store.errorString()));
        return 1;
    }
    return 0;
}
