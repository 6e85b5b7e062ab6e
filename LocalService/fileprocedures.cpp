// The file host: existence check, uploads, downloads and static files.

#include "backgroundimages.h"
#include "localprocedures.h"
#include "localservice.h"
#include "servicefiles.h"
#include "uploadreceiver.h"

#include <QUrl>

void LocalProcedures::installFiles(LocalService& service)
{
    LocalService* s = &service;
    service.handleSigned("file_exists/", [s](const ServiceRequest& request, const QString&) {
        return ServiceFiles::exists(*s, request);
    });
    // Uploads are taken as they arrive (refused as soon as their signed part
    // does not check); held whole only when a test scripted their reply.
    for (const QString& path :
         {QStringLiteral("upload_file"), QStringLiteral("upload_static_file")}) {
        service.handle(path, [s](const ServiceRequest& r) { return ServiceFiles::upload(*s, r); });
        service.receive(path, [s](const ServiceRequest& head) {
            return std::make_shared<UploadReceiver>(s, head);
        });
    }
    service.handlePrefix("files/", [s](const ServiceRequest& request) {
        return ServiceFiles::serve(s->store(),
                                   QUrl::fromPercentEncoding(request.path.mid(6).toLatin1()));
    });
    // "static_file/<name>/<four segments>", or the service's own pictures
    // ("static_file/d5/<file>", "static_file/d6/<file>"), open to everyone.
    service.handlePrefix("static_file/", [s](const ServiceRequest& request) {
        const QString rest = request.path.mid(12);
        const QStringList segments = rest.split(QLatin1Char('/'));
        if (segments.size() == 2) {
            const QByteArray image =
                BackgroundImages::file(QUrl::fromPercentEncoding(rest.toLatin1()));
            return image.isEmpty() ? ServiceReply::raw("not found", 404)
                                   : ServiceReply::raw(image, 200, "image/jpeg");
        }
        if (segments.size() < 5)
            return ServiceReply::raw("missing segments", 400);
        const QString name = segments.mid(0, segments.size() - 4).join(QLatin1Char('/'));
        return ServiceFiles::serve(s->store(), QUrl::fromPercentEncoding(name.toLatin1()));
    });
}
