// A store's log as a damaged disk leaves it: read with every checksum
// checked, damaged records mended where one byte explains them, and what a
// mended record wrote read as a write batch, as the repair does before it
// rebuilds a store.

#include "fuzzsupport.h"

#include <qleveldblogfile.h>
#include <qleveldblogsalvage.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::input(data, size);
    const QLevelDBLogFile::Contents contents = QLevelDBLogFile::parse(bytes);
    // What finds damage sees the same records lost as what salvages them.
    const QLevelDBLogFile::Contents found = QLevelDBLogFile::parse(bytes, false);
    if (found.damaged != contents.damaged || found.records.size() != contents.records.size())
        std::abort();
    for (const QLevelDBLogFile::Contents::Mended& lost : contents.mended) {
        quint64 sequence = 0;
        QList<QByteArray> keys;
        if (lost.at < 0 || lost.at > contents.records.size())
            std::abort();
        if (QLevelDBLogSalvage::batchKeys(lost.record, &sequence, &keys)) {
            // Their removal is a batch of the same keys and sequence.
            quint64 again = 0;
            QList<QByteArray> same;
            if (!QLevelDBLogSalvage::batchKeys(QLevelDBLogSalvage::removals(sequence, keys), &again,
                                               &same) ||
                again != sequence || same != keys)
                std::abort();
        }
    }
    // Whatever checks is written back in the log form and reads the same.
    if (QLevelDBLogFile::parse(QLevelDBLogFile::format(contents.records)).records !=
        contents.records)
        std::abort();
    return 0;
}
