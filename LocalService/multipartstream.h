#ifndef MULTIPARTSTREAM_H
#define MULTIPARTSTREAM_H

#include "multipartform.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reads a multipart/form-data body as it arrives, in slices of any size, and
// tells of each part's head, its bytes and its end as soon as they are
// known; it keeps no more than a part's head and a boundary's length of
// bytes. The form's text before its first boundary and a part's head are
// bounded; past them the form is refused.
class MultipartStream
{
public:
    // A part's head was read (its body empty). False stops the reading.
    std::function<bool(const MultipartForm::Part& head)> partStarted;
    // More of the current part's body. False stops the reading.
    std::function<bool(const char* data, qint64 size)> partData;
    // The current part ended. False stops the reading.
    std::function<bool()> partEnded;

    static const int kMaxPreamble = 64 * 1024;
    static const int kMaxPartHead = 4 * 1024;

    explicit MultipartStream(const QByteArray& boundary);

    // The next bytes of the body; false when the form breaks the rules
    // (errorString() says how) or a listener stopped it.
    bool feed(const char* data, qint64 size);
    // The closing boundary has been read.
    bool ended() const { return stage == Stage::Done; }
    QString errorString() const { return error; }

private:
    enum class Stage
    {
        Preamble,
        AfterBoundary,
        PartHead,
        PartBody,
        Done,
        Failed
    };

    bool fail(const QString& why);
    bool step(bool* more);

    QByteArray delimiter;
    QByteArray separator;
    QByteArray pending;
    qint64 preambleSeen = 0;
    Stage stage = Stage::Preamble;
    QString error;
};

#endif // MULTIPARTSTREAM_H
