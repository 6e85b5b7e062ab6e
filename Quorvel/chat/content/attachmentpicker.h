#ifndef ATTACHMENTPICKER_H
#define ATTACHMENTPICKER_H

#include <QString>
#include <QStringList>

class QWidget;

// The file dialog a chat window opens to attach files.
class AttachmentPicker
{
public:
    // Matches every file, also one without an extension ("*.*" would not).
    static QString allFilesFilter();
    // The folder the dialog opens on: the download folder, else the home
    // folder; always one that exists, so the dialog never takes a missing
    // folder's name for a file name.
    static QString startFolder();
    // The chosen files; empty when the dialog was cancelled.
    static QStringList pickFiles(QWidget* parent);
};

#endif // ATTACHMENTPICKER_H
