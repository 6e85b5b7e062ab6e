#include "chat/content/attachmentpicker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString AttachmentPicker::allFilesFilter()
{
    // Named in the user's language like the rest of the dialog; the pattern
    // is no catalogue's business.
    return QCoreApplication::translate("ChatWindow", "_AllFiles") + QStringLiteral(" (*)");
}

QString AttachmentPicker::startFolder()
{
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::DownloadLocation)) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

QStringList AttachmentPicker::pickFiles(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent,
                                         QCoreApplication::translate("ChatWindow", "_selectFiles"),
                                         startFolder(), allFilesFilter());
}
