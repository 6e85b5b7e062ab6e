#include "webapi/FileApi/localfiles.h"

#include "foundation/simpleqtlogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

const char* const LocalFiles::kPartialPrefix = ".partial-";

namespace {

// What file systems allow for one name: 255 bytes of its UTF-8 form (ext4,
// tmpfs...), which is also within 255 UTF-16 units (NTFS).
const int kMaxNameBytes = LocalFiles::kMaxFileNameBytes;

// The longest start of text whose UTF-8 form takes at most maxBytes, ending
// between two characters as shown (never inside a letter and its marks, nor
// inside a character that takes two code units). When not even the first
// such character fits (a letter under hundreds of marks), it is cut between
// its code points instead: nothing of it would leave no name at all.
QString fitBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int fit = 0;
    int bytes = 0;
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        bytes += text.midRef(fit, next - fit).toUtf8().size();
        if (bytes > maxBytes)
            break;
        fit = next;
    }
    if (fit > 0)
        return text.left(fit);
    bytes = 0;
    while (fit < text.size()) {
        const int units = text.at(fit).isHighSurrogate() && fit + 1 < text.size() ? 2 : 1;
        bytes += text.midRef(fit, units).toUtf8().size();
        if (bytes > maxBytes)
            break;
        fit += units;
    }
    return text.left(fit);
}

bool endsBlank(const QString& text)
{
    return text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('.'));
}

// base + tail + extension, base cut so that the whole fits in one name. An
// extension too long to leave room for the first character of the base is
// taken as part of the base, so it too is cut: the name never starts with
// the tail's blank nor goes over the limit.
QString fitName(const QString& base, const QString& tail, const QString& extension)
{
    if ((base + tail + extension).toUtf8().size() <= kMaxNameBytes)
        return base + tail + extension;
    QString cut = fitBytes(base, kMaxNameBytes - (tail + extension).toUtf8().size());
    if (cut.isEmpty() && !extension.isEmpty())
        return fitName(base + extension, tail, QString());
    // A cut may end on blanks or dots, which Windows drops from the end of a
    // name and no name of ours ends its base with.
    while (endsBlank(cut) && cut.size() > 1 && cut.size() < base.size())
        cut.chop(1);
    return cut + tail + extension;
}

bool isForbidden(uint c)
{
    if (c < 0x20 || c == 0x7f)
        return true;
    // Invisible format characters (direction embeddings, overrides, isolates
    // and marks, the Arabic letter mark, zero-width characters, the byte
    // order mark, tags...), line and paragraph separators and unassigned or
    // private code points: a name on disk must read as the name shown.
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // Characters that take no room though they are not marked as format
    // characters: the Hangul fillers and the Braille blank.
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800)
        return true;
    switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

// Names that Windows takes as devices, whatever their extension ("nul.txt"
// too): a file saved under one here and copied there is written to the device.
bool isDeviceName(const QString& name)
{
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                        QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                        QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (devices.contains(base))
        return true;
    if (base.size() != 4 ||
        !(base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
        return false;
    // The superscript digits one, two and three name ports there too.
    const QChar digit = base.at(3);
    return (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9) ||
           digit == QChar(0x00B2) || digit == QChar(0x00B3);
}

} // namespace

QString LocalFiles::safeFileName(const QString& name, const QString& fallback)
{
    QString text = name;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);

    QString clean;
    clean.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (isForbidden(c))
            continue;
        if (QChar::requiresSurrogates(c))
            clean.append(QChar(QChar::highSurrogate(c))).append(QChar(QChar::lowSurrogate(c)));
        else
            clean.append(QChar(c));
    }
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char(' ')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' ')))
        clean.chop(1);
    if (clean.isEmpty())
        return fallback;
    // Cut before the device names are looked for, as one may show only once
    // the cut has taken what followed it ("con", blanks, a long tail); then
    // marked, and cut again so the mark too is within what a name may take
    // (the cut keeps the start, so the mark stays).
    for (int pass = 0; pass < 2; ++pass) {
        if (clean.toUtf8().size() > kMaxNameBytes) {
            // Cut to what the file system takes, the extension kept.
            const QString extension =
                safeExtension(QStringLiteral(".") + QFileInfo(clean).suffix());
            clean = fitName(clean.left(clean.size() - extension.size()), QString(), extension);
        }
        if (pass > 0 || !isDeviceName(clean))
            break;
        clean.prepend(QLatin1Char('_'));
    }
    return clean;
}

QString LocalFiles::safeExtension(const QString& extension)
{
    if (!extension.startsWith(QLatin1Char('.')) || extension.size() < 2 || extension.size() > 17)
        return QString();
    for (int i = 1; i < extension.size(); ++i) {
        const QChar c = extension.at(i);
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!plain)
            return QString();
    }
    return extension;
}

QString LocalFiles::uniquePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // A name made here (a prefix before a file's own name) may be over the
    // limit before any number is added.
    const QString first = dir.filePath(fitName(base, QString(), extension));
    if (!QFileInfo::exists(first))
        return first;
    for (int n = 1;; ++n) {
        // The number never takes the name over what the file system allows.
        const QString candidate =
            dir.filePath(fitName(base, QStringLiteral(" (%1)").arg(n), extension));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool LocalFiles::writeNewFile(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QLatin1Char('/') + QLatin1String(kPartialPrefix) +
                        QStringLiteral("XXXXXX"));
    if (!file.open()) {
        L_ERROR(QStringLiteral("LocalFiles::writeNewFile | cannot create a file in ") +
                info.absolutePath());
        return false;
    }
    if (file.write(data) != data.size() || !file.flush()) {
        L_ERROR(QStringLiteral("LocalFiles::writeNewFile | writing failed: ") + file.errorString());
        return false;
    }
    // QFile::rename never replaces an existing file.
    if (!file.rename(path)) {
        L_WARN(QStringLiteral("LocalFiles::writeNewFile | not placed at ") + path);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

bool LocalFiles::placeCopy(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target))
        return false;
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
#endif
    // QFile::copy writes into a temporary file beside target and renames it.
    return QFile::copy(source, target);
}
