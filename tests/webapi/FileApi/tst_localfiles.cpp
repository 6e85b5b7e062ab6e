// Local names and files of downloads: names from URLs, ids, peers' file names
// and server headers never leave their folder, never replace another file,
// and files appear only whole. Also the folder layout and the blur.

#include "webapi/FileApi/localfiles.h"
#include "webapi/FileApi/staticfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QtTest>

class TestLocalFiles : public QObject
{
    Q_OBJECT
private slots:
    void safeFileName_data();
    void safeFileName();
    void generatedNamesStayInFolder_data();
    void generatedNamesStayInFolder();
    void folders();
    void extensions_data();
    void extensions();
    void nameWithoutExtensionFindsKeptFile();
    void peersFileNameNeverOverwrites();
    void longPersianNamesAreSaved();
    void secondFileOfOneMarkedLetterIsNumbered();
    void longNamesKeepCachedFilesApart();
    void numberedNamesStayOneName_data();
    void numberedNamesStayOneName();
    void writeNewFileNeverReplaces();
    void placeCopyNeverReplaces();
    void contentDispositionFileName_data();
    void contentDispositionFileName();
    void blurSmoothsEdges();
};

void TestLocalFiles::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "photo.jpg"
                           << "photo.jpg";
    QTest::newRow("parent") << ".."
                            << "file";
    QTest::newRow("dot") << "."
                         << "file";
    QTest::newRow("empty") << ""
                           << "file";
    QTest::newRow("slash") << "/"
                           << "file";
    QTest::newRow("climbing") << "../../etc/passwd"
                              << "passwd";
    QTest::newRow("backslashes") << "..\\..\\boot.ini"
                                 << "boot.ini";
    QTest::newRow("hidden") << ".bashrc"
                            << "bashrc";
    QTest::newRow("trailing dots") << "name. . "
                                   << "name";
    QTest::newRow("control and reserved") << QString("a\nb<c>:d|e?*f\"g") << "abcdefg";
    QTest::newRow("unicode kept") << QString::fromUtf8("عکس ۱.png")
                                  << QString::fromUtf8("عکس ۱.png");
    // Invisible format characters would make the name on disk read otherwise
    // than the name shown: "invoice<RLO>gnp.exe" shows as "invoiceexe.png".
    const auto with = [](uint c) {
        const QString character =
            QChar::requiresSurrogates(c)
                ? QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c))
                : QString(QChar(c));
        return QString("invoice") + character + QString("gnp.exe");
    };
    const uint invisible[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
                              0x2068, 0x2069, 0x200E, 0x200F, 0x061C, 0x200B, 0x200C,
                              0x200D, 0x2060, 0xFEFF, 0x00AD, 0x2028, 0x2029, 0xE0001};
    for (const uint c : invisible)
        QTest::addRow("U+%04X", c) << with(c) << "invoicegnp.exe";
    QTest::newRow("every control at once")
        << QString::fromUtf8("\u202Ein\u2066voice\u200F\u2069.\u200Bpdf\u061C") << "invoice.pdf";
    QTest::newRow("controls alone") << QString::fromUtf8("\u202E\u2067\u200E") << "file";
    QTest::newRow("control before a hidden dot") << QString::fromUtf8("\u200B.bashrc") << "bashrc";
    QTest::newRow("emoji kept") << QString::fromUtf8("party \U0001F389.png")
                                << QString::fromUtf8("party \U0001F389.png");
    // Names that some systems take as devices: a file saved under one and
    // copied there would be written to the device.
    QTest::newRow("device name") << "CON"
                                 << "_CON";
    QTest::newRow("device name, lower case, extension") << "nul.txt"
                                                        << "_nul.txt";
    QTest::newRow("numbered device, two extensions") << "Com1.tar.gz"
                                                     << "_Com1.tar.gz";
    QTest::newRow("printer port") << "LPT9.png"
                                  << "_LPT9.png";
    QTest::newRow("device name hidden by a control")
        << QString::fromUtf8("AU\u200BX.doc") << "_AUX.doc";
    QTest::newRow("device name before spaces") << "PRN .txt"
                                               << "_PRN .txt";
    // The mark, too, within the 255 bytes.
    QTest::newRow("device name at the longest")
        << "LPT4." + QString::fromUtf8("\u0647").repeated(130)
        << "_LPT4." + QString::fromUtf8("\u0647").repeated(124);
    QTest::newRow("device name at the longest, extension kept")
        << "nul." + QString(260, QLatin1Char('x')) + ".txt"
        << "_nul." + QString(246, QLatin1Char('x')) + ".txt";
    // A device name that shows only once the cut has taken what followed it.
    QTest::newRow("device name left by the cut") << "con" + QString(300, QLatin1Char(' ')) + "x.txt"
                                                 << "_con.txt";
    QTest::newRow("device name left by the cut, no extension")
        << "NUL" + QString(300, QLatin1Char(' ')) + "tail"
        << "_NUL";
    QTest::newRow("superscript port")
        << QString::fromUtf8("COM\u00B9.txt") << QString::fromUtf8("_COM\u00B9.txt");
    // Nor does a cut leave a dot at the end, which Windows drops.
    QTest::newRow("dot left by the cut")
        << QString(254, QLatin1Char('a')) + ".." + QString(20, QLatin1Char('b'))
        << QString(254, QLatin1Char('a'));
    QTest::newRow("longer word kept") << "console.txt"
                                      << "console.txt";
    QTest::newRow("device name inside kept") << "my con.txt"
                                             << "my con.txt";
    // A name is cut to the 255 bytes a file system takes, between whole
    // characters, its extension kept.
    QTest::newRow("long name keeps whole characters")
        << "a" + QString::fromUtf8("\U0001F389").repeated(150) + ".png"
        << "a" + QString::fromUtf8("\U0001F389").repeated(62) + ".png";
    const QString he = QString::fromUtf8("\u0647");
    QTest::newRow("125 Persian letters fit")
        << he.repeated(125) + ".pdf" << he.repeated(125) + ".pdf";
    QTest::newRow("126 Persian letters are cut")
        << he.repeated(126) + ".pdf" << he.repeated(125) + ".pdf";
    QTest::newRow("300 Persian letters") << he.repeated(300) + ".pdf" << he.repeated(125) + ".pdf";
    // A letter and its vowel mark stay together.
    const QString marked = QString::fromUtf8("\u0628\u0650");
    QTest::newRow("letters with marks")
        << marked.repeated(100) + ".docx" << marked.repeated(62) + ".docx";
    QTest::newRow("long name, extension not plain")
        << he.repeated(200) + "." + he.repeated(3) << he.repeated(127);
    // One letter under more marks than a name can hold is still a name, cut
    // between its marks: never the extension alone, a hidden file.
    const QString acute = QString::fromUtf8("\u0301");
    QTest::newRow("one letter under too many marks") << "a" + acute.repeated(150) + ".pdf"
                                                     << "a" + acute.repeated(125) + ".pdf";
    QTest::newRow("marks alone, too many")
        << acute.repeated(200) + ".txt" << acute.repeated(125) + ".txt";
}

void TestLocalFiles::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString safe = LocalFiles::safeFileName(name);
    QCOMPARE(safe, expected);
    QVERIFY(safe.toUtf8().size() <= 255);
    // What it gives is a safe name already: nothing left to cut or to mark.
    QCOMPARE(LocalFiles::safeFileName(safe), safe);
}

void TestLocalFiles::generatedNamesStayInFolder_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");
    QTest::newRow("url parent") << "https://h/files/.."
                                << "";
    QTest::newRow("encoded climb") << "https://h/files/..%2F..%2Fescape.sh"
                                   << "";
    QTest::newRow("no name") << "https://h/"
                             << "";
    QTest::newRow("id climbs") << "https://h/files/x"
                               << "../../../x";
    QTest::newRow("id absolute") << "https://h/files/x"
                                 << "/etc/passwd";
    QTest::newRow("id dots") << "https://h/files/x"
                             << "..";
}

void TestLocalFiles::generatedNamesStayInFolder()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    const QString folder = StaticFile::getDownloadDir(StaticFile::Others).absolutePath();
    const QFileInfo info(StaticFile::generateFileName(url, id, StaticFile::Others));
    QCOMPARE(info.absolutePath(), folder);
    QVERIFY(!info.fileName().isEmpty());
    QVERIFY(!info.fileName().startsWith('.'));
}

void TestLocalFiles::folders()
{
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).first();
    const QString downloads =
        QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).first();
    QCOMPARE(StaticFile::getDownloadDir(StaticFile::Downloads).absolutePath(),
             QDir(downloads).absoluteFilePath("Quorvel Downloads"));
    QCOMPARE(StaticFile::getDownloadDir(StaticFile::Stickers).absolutePath(),
             QDir(data).absoluteFilePath("Downloads/Stickers"));
    QCOMPARE(StaticFile::getDownloadDir(StaticFile::MessageThumbnails).absolutePath(),
             QDir(data).absoluteFilePath("Downloads/Message Thumbnails"));
    QCOMPARE(StaticFile::getDownloadDir(StaticFile::StoragePath(9)).absolutePath(),
             QDir(data).absoluteFilePath("Downloads/Others"));
    QVERIFY(QDir(data).exists("Downloads/Push To Talk") ||
            StaticFile::getDownloadDir(StaticFile::PushToTalk).exists());
}

void TestLocalFiles::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("one") << "a.png"
                         << ".png";
    QTest::newRow("two") << "a.tar.gz"
                         << ".gz";
    QTest::newRow("none") << "abc"
                          << "";
    QTest::newRow("leading dot only") << ".png"
                                      << "";
    QTest::newRow("trailing dot") << "a."
                                  << "";
}

void TestLocalFiles::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(StaticFile::extractFileExtention(name), extension);
}

void TestLocalFiles::nameWithoutExtensionFindsKeptFile()
{
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Others);
    QFile kept(dir.filePath("abc123.pdf"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    // A left-over part of an unfinished download is never taken for the file.
    QFile partial(dir.filePath(QString(LocalFiles::kPartialPrefix) + "abc999"));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();
    QCOMPARE(StaticFile::generateFileName("https://h/files/x", "abc123", StaticFile::Others),
             dir.filePath("abc123.pdf"));
    QCOMPARE(StaticFile::generateFileName("https://h/files/x", "abc999", StaticFile::Others),
             dir.filePath("abc999"));
    QVERIFY(!StaticFile().fileExists("https://h/files/x", "abc999", StaticFile::Others));
    QCOMPARE(StaticFile::generateFileName("https://h/files/t/thumbnail", "abc", StaticFile::Others),
             dir.filePath("abcthumbnail"));
}

void TestLocalFiles::peersFileNameNeverOverwrites()
{
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    QFile existing(dir.filePath("report.pdf"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileName("../../report.pdf");
    message.setFileUrl("https://h/files/id1");
    QCOMPARE(StaticFile::generateDownloadedFileName(message, StaticFile::Downloads),
             dir.filePath("report (1).pdf"));

    // Place markers in a peer's name are kept as they are.
    QFile marked(dir.filePath("a%1.pdf"));
    QVERIFY(marked.open(QIODevice::WriteOnly));
    marked.close();
    message.setFileName("a%1.pdf");
    QCOMPARE(StaticFile::generateDownloadedFileName(message, StaticFile::Downloads),
             dir.filePath("a%1 (1).pdf"));
    QVERIFY(marked.remove());

    message.setFileName(QString());
    const QString generated =
        StaticFile::generateDownloadedFileName(message, StaticFile::Downloads);
    QVERIFY(QFileInfo(generated).fileName().startsWith("file_"));

    message.setFileType(FileMessage::MsgFileType_Image);
    message.setFileUrl("https://h/files/pic.jpeg");
    const QString image = StaticFile::generateDownloadedFileName(message, StaticFile::Downloads);
    QVERIFY(QFileInfo(image).fileName().startsWith("image_"));
    QVERIFY(image.endsWith(".jpeg"));
    QCOMPARE(QFileInfo(image).absolutePath(), dir.absolutePath());
}

void TestLocalFiles::longPersianNamesAreSaved()
{
    // A peer's file of 300 Persian letters is saved, and so is a second one
    // of the same name beside it: the number does not take it over the limit.
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileName(QString::fromUtf8("\u06af\u0632\u0627\u0631\u0634 ").repeated(60) + ".pdf");
    message.setFileUrl("https://h/files/long");
    for (const char* content : {"first", "second"}) {
        const QString path = StaticFile::generateDownloadedFileName(message, StaticFile::Downloads);
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(".pdf"));
        QVERIFY2(LocalFiles::writeNewFile(path, content), qPrintable(path));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray(content));
    }
    QCOMPARE(dir.entryList({QString::fromUtf8("\u06af*.pdf")}, QDir::Files).size(), 2);
}

void TestLocalFiles::secondFileOfOneMarkedLetterIsNumbered()
{
    // A name that is one letter under marks and just fits: the number of a
    // second file of that name cuts into the marks, never leaving the name
    // to start with the number's blank.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name =
        LocalFiles::safeFileName("a" + QString::fromUtf8("\u0301").repeated(124) + ".pdf");
    QCOMPARE(name.toUtf8().size(), 253);
    QVERIFY(LocalFiles::writeNewFile(QDir(dir.path()).filePath(name), "first"));
    const QString second = QFileInfo(LocalFiles::uniquePath(dir.path(), name)).fileName();
    QVERIFY2(second.startsWith("a\u0301") && second.endsWith(" (1).pdf"), qPrintable(second));
    QVERIFY(second.toUtf8().size() <= 255);
    QVERIFY(LocalFiles::writeNewFile(QDir(dir.path()).filePath(second), "second"));
}

void TestLocalFiles::longNamesKeepCachedFilesApart()
{
    // Ids and names from addresses too long for one name, alike in their
    // first 300 characters: each file is still cached under a name of its own.
    const QString stem(300, QLatin1Char('k'));
    const QStringList names = {
        StaticFile::generateFileName("https://h/files/x", stem + "1", StaticFile::Others),
        StaticFile::generateFileName("https://h/files/x", stem + "2", StaticFile::Others),
        StaticFile::generateFileName("https://h/files/" + stem + "1.pdf", QString(),
                                     StaticFile::Others),
        StaticFile::generateFileName("https://h/files/" + stem + "2.pdf", QString(),
                                     StaticFile::Others)};
    for (const QString& path : names) {
        QVERIFY2(QFileInfo(path).fileName().toUtf8().size() <= 255, qPrintable(path));
        QCOMPARE(names.count(path), 1);
    }
    QVERIFY(names.at(2).endsWith(".pdf"));
}

void TestLocalFiles::numberedNamesStayOneName_data()
{
    QTest::addColumn<QString>("name");
    const QString he = QString::fromUtf8("\u0647");
    QTest::newRow("extension at the longest") << "a." + QString(253, QLatin1Char('b'));
    QTest::newRow("long extension after a wide letter")
        << QString::fromUtf8("\U0001F389.") + QString(247, QLatin1Char('b'));
    QTest::newRow("marked device name at the longest")
        << LocalFiles::safeFileName("LPT4." + he.repeated(130));
    QTest::newRow("marks alone") << QString::fromUtf8("\u0301").repeated(125) + ".txt";
    QTest::newRow("blanks before the extension")
        << "con" + QString(247, QLatin1Char(' ')) + "x.txt";
    // A prefix put before a file's own name, as for a picture's preview.
    QTest::newRow("prefixed name over the limit")
        << "thumbnail_" + QString(250, QLatin1Char('x')) + ".png";
}

void TestLocalFiles::numberedNamesStayOneName()
{
    // Two files asked for under one name are both written, each under a
    // name of its own that a file system takes.
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* content : {"first", "second"}) {
        const QString path = LocalFiles::uniquePath(dir.path(), name);
        const QString fileName = QFileInfo(path).fileName();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        QVERIFY2(fileName.toUtf8().size() <= 255, qPrintable(fileName));
        QVERIFY(!fileName.startsWith('.') && !fileName.startsWith(' '));
        QVERIFY(!fileName.endsWith('.') && !fileName.endsWith(' '));
        QVERIFY2(LocalFiles::writeNewFile(path, content), qPrintable(path));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestLocalFiles::writeNewFileNeverReplaces()
{
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Others);
    const QString path = dir.filePath("write-new.bin");
    QVERIFY(LocalFiles::writeNewFile(path, "first"));
    QVERIFY(!LocalFiles::writeNewFile(path, "second"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first"));
    QCOMPARE(dir.entryList({QString(LocalFiles::kPartialPrefix) + "*"}, QDir::Files | QDir::Hidden)
                 .filter("write"),
             QStringList());
}

void TestLocalFiles::placeCopyNeverReplaces()
{
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Others);
    const QString source = dir.filePath("copy-source.bin");
    QVERIFY(LocalFiles::writeNewFile(source, "payload"));
    QVERIFY(LocalFiles::placeCopy(source, dir.filePath("copy-a.bin")));
    QVERIFY(LocalFiles::writeNewFile(dir.filePath("copy-b.bin"), "other"));
    QVERIFY(!LocalFiles::placeCopy(source, dir.filePath("copy-b.bin")));
    QFile b(dir.filePath("copy-b.bin"));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), QByteArray("other"));
    QFile a(dir.filePath("copy-a.bin"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("payload"));
}

void TestLocalFiles::contentDispositionFileName_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << "attachment; filename=\"a b.pdf\""
                            << "a b.pdf";
    QTest::newRow("token") << "attachment; filename=a.pdf; size=3"
                           << "a.pdf";
    QTest::newRow("no name") << "inline"
                             << "";
    QTest::newRow("extended only") << "attachment; filename*=UTF-8''x.pdf"
                                   << "";
}

void TestLocalFiles::contentDispositionFileName()
{
    QFETCH(QString, header);
    QFETCH(QString, name);
    QCOMPARE(StaticFile::contentDispositionFileName(header), name);
}

void TestLocalFiles::blurSmoothsEdges()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const QImage blurred = StaticFile::blurImage(image);
    QCOMPARE(blurred.size(), image.size());
    const int nearEdge = qRed(blurred.pixel(31, 32));
    QVERIFY2(nearEdge > 40 && nearEdge < 215, qPrintable(QString::number(nearEdge)));
    QCOMPARE(qRed(blurred.pixel(0, 0)), 0);
    QCOMPARE(qRed(blurred.pixel(63, 63)), 255);
    QCOMPARE(StaticFile::blurPixmap(QPixmap::fromImage(image)).size(), QSize(64, 64));
}

QTEST_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
