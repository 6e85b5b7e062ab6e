#ifndef UPLOADRECEIVER_H
#define UPLOADRECEIVER_H

#include "bodyreceiver.h"
#include "multipartstream.h"

#include <QCryptographicHash>
#include <QTemporaryFile>

#include <memory>

class LocalService;

// Takes an upload ("upload_file", "upload_static_file") as it arrives: the
// signed "Data" part must come first and is checked as soon as it ends, so
// an upload whose signature or RequestId does not check is refused before
// its file is read; the "File" and "Thumbnail" parts go to temporary files
// and are hashed on the way. Once the form has ended, the file is kept as
// ServiceFiles keeps every upload.
class UploadReceiver : public BodyReceiver
{
public:
    // The largest signed part (a real one is a few hundred bytes).
    static const int kMaxSignedPart = 16 * 1024;

    UploadReceiver(LocalService* service, const ServiceRequest& head);

    bool receive(const char* data, qint64 size) override;
    ServiceReply refusal() const override { return refused; }
    ServiceReply answer(const ServiceRequest& request) override;
    bool vouched() const override { return verified; }

private:
    struct Received
    {
        QByteArray fileName;
        std::unique_ptr<QTemporaryFile> file;
        std::unique_ptr<QCryptographicHash> sha1;
        qint64 size = 0;
        bool ended = false;
    };
    enum class Part
    {
        None,
        Signed,
        File,
        Thumbnail,
        Other
    };

    bool started(const MultipartForm::Part& head);
    bool arrived(const char* data, qint64 size);
    bool ended();
    bool refuse(const ServiceReply& reply);
    bool open(Received* received, const MultipartForm::Part& head);
    // The part's content, read back from its file; false when it cannot be.
    static bool contentOf(Received* received, QByteArray* content);

    LocalService* service;
    MultipartStream form;
    Part current = Part::None;
    QByteArray signedPart;
    bool signedEnded = false;
    bool verified = false;
    Received file;
    Received thumbnail;
    ServiceReply refused;
    bool failed = false;
};

#endif // UPLOADRECEIVER_H
