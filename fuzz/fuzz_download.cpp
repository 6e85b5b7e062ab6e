// What a download takes from the network before anything is shown or kept:
// the file name of a Content-Disposition header, a peer's file name and
// address as they become a name on disk, and the bytes of a picture (a
// thumbnail, sticker or avatar) as they are decoded and blurred. Every name
// that comes out stays one plain, visible name inside its folder.
//
// Input: one byte that picks the path, then the text or the bytes.

#include "fuzzsupport.h"

#include "webapi/FileApi/filehost.h"
#include "webapi/FileApi/localfiles.h"
#include "webapi/FileApi/staticfile.h"

#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <cstdlib>

namespace {

// A name fit for the disk: one component, no invisible or forbidden
// character, no leading dot, no longer than the 255 bytes a file system
// takes, no blank or dot at either end, and nothing left for safeFileName to
// change (so no device name either).
void checkName(const QString& name)
{
    if (name.isEmpty())
        return;
    if (name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')) ||
        name.endsWith(QLatin1Char('.')) || LocalFiles::safeFileName(name) != name)
        std::abort();
    if (name.toUtf8().size() > 255 || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        std::abort();
    for (const uint c : name.toUcs4()) {
        if (c < 0x20 || QChar::category(c) == QChar::Other_Format ||
            QChar::category(c) == QChar::Other_Surrogate)
            std::abort();
    }
}

void checkPath(const QString& path, StaticFile::StoragePath folder)
{
    if (QFileInfo(path).absolutePath() != StaticFile::getDownloadDir(folder).absolutePath())
        std::abort();
    checkName(QFileInfo(path).fileName());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = fuzz::input(data + 1, size - 1);
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 4) {
    case 0: {
        // A server's Content-Disposition header.
        const QString name = StaticFile::contentDispositionFileName(text);
        checkName(LocalFiles::safeFileName(name));
        const QString extension = LocalFiles::safeExtension(
            StaticFile::extractFileExtention(LocalFiles::safeFileName(name)));
        checkName(QStringLiteral("x") + extension);
        break;
    }
    case 1: {
        // A peer's file message: its name and address.
        const int cut = text.indexOf(QLatin1Char('\n'));
        FileMessage message;
        message.setFileType(FileMessage::MsgFileType_Other);
        message.setFileName(cut < 0 ? text : text.left(cut));
        message.setFileUrl(cut < 0 ? QString() : text.mid(cut + 1));
        message.setFileId(message.getFileName());
        checkPath(StaticFile::generateDownloadedFileName(message, StaticFile::Downloads),
                  StaticFile::Downloads);
        checkPath(StaticFile::generateFileName(message, StaticFile::Others), StaticFile::Others);
        break;
    }
    case 2: {
        // An address: whether it may be fetched, and how logs show it.
        const QUrl url(text);
        if (FileHost::isFetchable(url) &&
            url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            std::abort();
        FileHost::loggable(url);
        checkPath(StaticFile::generateFileName(text, QString(), StaticFile::MessageThumbnails),
                  StaticFile::MessageThumbnails);
        break;
    }
    default: {
        // A picture's bytes, decoded and (when small enough to be quick)
        // blurred as a message thumbnail is.
        const QImage image = StaticFile::decodePicture(bytes);
        if (qint64(image.width()) * image.height() > StaticFile::kMaxPicturePixels)
            std::abort();
        if (!image.isNull() && image.width() <= 256 && image.height() <= 256)
            StaticFile::blurImage(image);
        break;
    }
    }
    fuzz::drainEvents();
    return 0;
}
