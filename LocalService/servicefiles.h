#ifndef SERVICEFILES_H
#define SERVICEFILES_H

#include "servicereply.h"

#include <QByteArray>
#include <QString>

class LocalService;
class ServiceRequest;
class ServiceStore;

// The file host's state and answers: files kept as blobs of the service's
// store under their id, the SHA-1 of each upload mapped to its id, and the
// Content-Disposition a download carries.
class ServiceFiles
{
public:
    // Keeps content under name (an uploaded file's id, or a static file's name).
    static bool keep(ServiceStore* store, const QString& name, const QByteArray& content,
                     const QByteArray& contentDisposition = QByteArray());
    // The kept file, or 404.
    static ServiceReply serve(const ServiceStore* store, const QString& name);
    // "file_exists/": "exists" with the kept file's links, else "new".
    static ServiceReply exists(LocalService& service, const ServiceRequest& request);
    // "upload_file" and "upload_static_file" held whole: the multipart form,
    // its "Data" part signed like a procedure body (UploadReceiver takes them
    // as they arrive).
    static ServiceReply upload(LocalService& service, const ServiceRequest& request);
    // Keeps an upload whose signature checked: the file (with its SHA-1 in
    // hexadecimal) and its thumbnail, each under the name its sender gave.
    static ServiceReply keepUpload(LocalService& service, const QByteArray& content,
                                   const QString& sha1, const QByteArray& fileName,
                                   const QByteArray& thumbnail, const QByteArray& thumbnailName);
};

#endif // SERVICEFILES_H
