#ifndef GLOBALCONSTANTS_H
#define GLOBALCONSTANTS_H

#include "foundation/quorvelcore_export.h"
#include "model/mainsettings.h"

#include <QString>
#include <QStringList>

#include <mutex>

// Process-wide values: the credentials the core copies out of its settings once
// loading has ended, the application version, and the user's preferences.
// Every value is read and written under one lock, as a copy, from any thread.
class QUORVELCORE_EXPORT GlobalConstants
{
public:
    static QString getUserName();
    static void setUserName(const QString& value);
    static QString getToken();
    static void setToken(const QString& value);
    static QString getLanguage();
    static void setLanguage(const QString& value);
    static QString getHashMethod();
    static void setHashMethod(const QString& value);

    static void setAppVersion(const QString& version);
    static QString getAppVersion();
    static QString getVersionString() { return getAppVersion(); }
    static QStringList getVersionNumbers();
    // A part the version does not have reads as -1.
    static int getMajorVersion();
    static int getMinorVersion();
    static int getPatchVersion();

    // A copy of the preferences; a change is a copy written back whole.
    static MainSettings getMainSettings();
    static void setMainSettings(const MainSettings& settings);

    // The shared preferences themselves, edited in place. The handle holds
    // the lock of the shared values while it lives, so the other thread waits
    // for the edit: keep it for one edit. The holding thread itself may read
    // and write the shared values meanwhile.
    class QUORVELCORE_EXPORT MainSettingsRef
    {
    public:
        MainSettingsRef(MainSettingsRef&& other) = default;
        MainSettings* operator->() const { return settings; }
        MainSettings& operator*() const { return *settings; }
        MainSettings* get() const { return settings; }

    private:
        friend class GlobalConstants;
        MainSettingsRef(std::recursive_mutex& mutex, MainSettings* settings);
        std::unique_lock<std::recursive_mutex> guard;
        MainSettings* settings;
    };
    static MainSettingsRef getMainSettingsRef();

private:
    static int versionPart(int index);
};

#endif // GLOBALCONSTANTS_H
