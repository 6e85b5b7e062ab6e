#include "uploadreceiver.h"

#include "localservice.h"
#include "servicefiles.h"
#include "servicelog.h"

UploadReceiver::UploadReceiver(LocalService* service, const ServiceRequest& head)
    : service(service), form(MultipartForm::boundaryOf(head.header("content-type")))
{
    form.partStarted = [this](const MultipartForm::Part& part) { return started(part); };
    form.partData = [this](const char* data, qint64 size) { return arrived(data, size); };
    form.partEnded = [this] { return ended(); };
}

bool UploadReceiver::refuse(const ServiceReply& reply)
{
    refused = reply;
    failed = true;
    file = Received();
    thumbnail = Received();
    return false;
}

bool UploadReceiver::receive(const char* data, qint64 size)
{
    if (failed)
        return false;
    if (form.feed(data, size))
        return true;
    if (!failed)
        refuse(LocalService::failure(400, QStringLiteral("malformed form: ") + form.errorString()));
    return false;
}

bool UploadReceiver::open(Received* received, const MultipartForm::Part& head)
{
    received->fileName = head.fileName;
    received->file = std::make_unique<QTemporaryFile>();
    received->sha1 = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
    if (received->file->open())
        return true;
    SERVICE_WARN(QStringLiteral("UploadReceiver | cannot make a temporary file: ") +
                 received->file->errorString());
    return refuse(LocalService::failure(500, QStringLiteral("cannot keep the file")));
}

bool UploadReceiver::started(const MultipartForm::Part& head)
{
    // Nothing of a file is read before its sender is known.
    if (!signedEnded && head.name != "Data")
        return refuse(
            LocalService::failure(400, QStringLiteral("the signed part must come first")));
    if (head.name == "Data" && !signedEnded)
        current = Part::Signed;
    else if (head.name == "File" && !file.file)
        current = Part::File;
    else if (head.name == "Thumbnail" && !thumbnail.file)
        current = Part::Thumbnail;
    else
        current = Part::Other;
    if (current == Part::File)
        return open(&file, head);
    if (current == Part::Thumbnail)
        return open(&thumbnail, head);
    return true;
}

bool UploadReceiver::arrived(const char* data, qint64 size)
{
    Received* received = nullptr;
    switch (current) {
    case Part::Signed:
        if (signedPart.size() + size > kMaxSignedPart)
            return refuse(LocalService::failure(400, QStringLiteral("signed part too large")));
        signedPart.append(data, int(size));
        return true;
    case Part::File:
        received = &file;
        break;
    case Part::Thumbnail:
        received = &thumbnail;
        break;
    default:
        return true;
    }
    received->sha1->addData(data, int(size));
    received->size += size;
    if (received->file->write(data, size) == size)
        return true;
    SERVICE_WARN(QStringLiteral("UploadReceiver | cannot write a temporary file: ") +
                 received->file->errorString());
    return refuse(LocalService::failure(500, QStringLiteral("cannot keep the file")));
}

bool UploadReceiver::ended()
{
    const Part part = current;
    current = Part::None;
    if (part == Part::File)
        file.ended = true;
    else if (part == Part::Thumbnail)
        thumbnail.ended = true;
    if (part != Part::Signed)
        return true;
    signedEnded = true;
    ServiceRequest signedRequest;
    signedRequest.body = signedPart;
    QString username;
    const int code = service->verifySigned(signedRequest, &username);
    if (code != 0)
        return refuse(LocalService::refusedSignature(code));
    ServiceReply replayed;
    if (!service->admitRequestId(signedPart, &replayed))
        return refuse(replayed);
    verified = true;
    return true;
}

bool UploadReceiver::contentOf(Received* received, QByteArray* content)
{
    if (!received->file || !received->ended || received->size == 0) {
        *content = QByteArray();
        return true;
    }
    if (!received->file->flush() || !received->file->seek(0))
        return false;
    *content = received->file->read(received->size);
    return content->size() == received->size;
}

ServiceReply UploadReceiver::answer(const ServiceRequest&)
{
    if (failed)
        return refused;
    if (!verified) {
        // The signed part never ended: checked as it is, for the answer it deserves.
        ServiceRequest signedRequest;
        QString username;
        const int code = service->verifySigned(signedRequest, &username);
        if (code != 0)
            return LocalService::refusedSignature(code);
        ServiceReply refusal;
        service->admitRequestId(QByteArray(), &refusal);
        return refusal;
    }
    QByteArray content, thumbnailContent;
    if (!contentOf(&file, &content) || !contentOf(&thumbnail, &thumbnailContent)) {
        SERVICE_WARN(QStringLiteral("UploadReceiver | cannot read a temporary file back"));
        return LocalService::failure(500, QStringLiteral("cannot keep the file"));
    }
    if (content.isEmpty())
        return LocalService::failure(400, QStringLiteral("no file"));
    return ServiceFiles::keepUpload(*service, content,
                                    QString::fromLatin1(file.sha1->result().toHex()), file.fileName,
                                    thumbnailContent, thumbnail.fileName);
}
