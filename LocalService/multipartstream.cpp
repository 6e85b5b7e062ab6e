#include "multipartstream.h"

MultipartStream::MultipartStream(const QByteArray& boundary)
    : delimiter("--" + boundary), separator("\r\n--" + boundary)
{
    if (boundary.isEmpty())
        fail(QStringLiteral("the form names no boundary"));
}

bool MultipartStream::fail(const QString& why)
{
    if (error.isEmpty())
        error = why;
    stage = Stage::Failed;
    pending = QByteArray();
    return false;
}

bool MultipartStream::feed(const char* data, qint64 size)
{
    if (stage == Stage::Failed)
        return false;
    if (stage == Stage::Done)
        return true; // the epilogue is not looked at
    pending.append(data, int(size));
    bool more = true;
    while (more) {
        if (!step(&more))
            return false;
    }
    return true;
}

bool MultipartStream::step(bool* more)
{
    *more = false;
    switch (stage) {
    case Stage::Preamble: {
        const int at = pending.indexOf(delimiter);
        if (at < 0) {
            // All but what could be the start of the boundary goes.
            const int drop = qMax(0, pending.size() - (delimiter.size() - 1));
            preambleSeen += drop;
            pending.remove(0, drop);
            return preambleSeen <= kMaxPreamble ||
                   fail(QStringLiteral("no boundary at the start of the form"));
        }
        preambleSeen += at;
        if (preambleSeen > kMaxPreamble)
            return fail(QStringLiteral("no boundary at the start of the form"));
        pending.remove(0, at + delimiter.size());
        stage = Stage::AfterBoundary;
        *more = true;
        return true;
    }
    case Stage::AfterBoundary:
        if (pending.size() < 2)
            return true;
        if (pending.startsWith("--")) {
            stage = Stage::Done;
            pending = QByteArray();
            return true;
        }
        pending.remove(0, 2); // the CRLF after the boundary
        stage = Stage::PartHead;
        *more = true;
        return true;
    case Stage::PartHead: {
        const int end = pending.startsWith("\r\n") ? 0 : pending.indexOf("\r\n\r\n");
        if (end < 0)
            return pending.size() <= kMaxPartHead ||
                   fail(QStringLiteral("a part's head is too large"));
        if (end > kMaxPartHead)
            return fail(QStringLiteral("a part's head is too large"));
        const MultipartForm::Part head = MultipartForm::readHead(pending.left(end));
        pending.remove(0, end == 0 ? 2 : end + 4);
        stage = Stage::PartBody;
        if (partStarted && !partStarted(head))
            return fail(QStringLiteral("stopped"));
        *more = true;
        return true;
    }
    case Stage::PartBody: {
        const int at = pending.indexOf(separator);
        const int give = at >= 0 ? at : qMax(0, pending.size() - (separator.size() - 1));
        if (give > 0 && partData && !partData(pending.constData(), give))
            return fail(QStringLiteral("stopped"));
        if (at < 0) {
            pending.remove(0, give);
            return true;
        }
        pending.remove(0, at + separator.size());
        stage = Stage::AfterBoundary;
        if (partEnded && !partEnded())
            return fail(QStringLiteral("stopped"));
        *more = true;
        return true;
    }
    case Stage::Done:
    case Stage::Failed:
        return stage == Stage::Done;
    }
    return true;
}
