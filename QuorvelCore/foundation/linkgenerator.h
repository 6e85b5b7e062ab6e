#ifndef LINKGENERATOR_H
#define LINKGENERATOR_H

#include "foundation/quorvelcore_export.h"

#include <QString>
#include <QStringList>

// Turns public links, @-words and #-words of a message text into anchors
// (<a href="word">word</a>) and anchors back into their shown text.
class QUORVELCORE_EXPORT LinkGenerator
{
public:
    // Host of the service's shareable links; only links to it become anchors.
    static QString getPublicLinkHost();

    static QString insertLinks(const QString& text);
    static QString replaceLinks(const QString& text);
    static QString replaceLinksFromContainerHtml(const QString& text);

private:
    // Where a found word sits in the word it came from.
    struct Found
    {
        int start = -1;
        int length = 0;
    };

    static QStringList getPublicLinkPrefixes();
    // The text cut into its pieces, in order: words, single separators
    // (space, line feed) and whole pieces of markup (anchors with their
    // content, emoji images, line breaks). Joined, they give the text back.
    static QStringList toList(const QString& text);
    static int skipTag(const QString& text, int position);
    static QString linkWord(const QString& word);
    // The anchor of a word that is a public link of the given prefix.
    static bool insertLinkForPattern(const QString& word, const QString& prefix, QString* anchor);
    static bool insertHttpLunqLinks(const QString& word, QString* anchor);
    static bool insertHttpSLunqLinks(const QString& word, QString* anchor);
    // A public link over "http://" or "https://".
    static bool findLinkPattern(const QString& word, QString* anchor);
    static Found findSigns(const QString& word, QChar sign);
    static Found findAtSigns(const QString& word);
    static Found findHashTags(const QString& word);
    static int findWordAfterSign(const QString& word, QChar sign, int* length);
    static QString generateLink(const QString& word);
    static QStringList generateLinks(const QStringList& words);
    // The word with each found range (in order, not overlapping) replaced by
    // the anchor of the same index.
    static QString replaceSignsInMessage(const QString& word, const QList<Found>& found,
                                         const QStringList& anchors);
    static bool findLinkTags(const QString& text, QStringList* anchors, QStringList* texts);
    static bool findLinkTagsFromContainerHtml(const QString& text, QStringList* anchors,
                                              QStringList* texts);
    static QString replaceAnchors(const QString& text, const QStringList& anchors,
                                  const QStringList& texts);
};

#endif // LINKGENERATOR_H
