#ifndef SETTINGSTORAGE_H
#define SETTINGSTORAGE_H

#include "foundation/database.h"
#include "foundation/quorvelcore_export.h"

#include <QJsonObject>
#include <QString>

// The client's key/value settings (phone number, user name, token, server
// nonce, methods, ...) kept as one JSON object in the encrypted store
// "settingsDataBase", with the application's main settings beside it.
class QUORVELCORE_EXPORT SettingStorage : public DataBase
{
    Q_OBJECT
public:
    static SettingStorage* getInstance();
    static void deleteInstance();

    // What the last openDb() learned of the stored settings.
    enum class ReadState
    {
        // Read: what they say holds (also "nobody is signed in").
        Read,
        // There was no store yet: a first start, or after a sign-out.
        NotStored,
        // The store is there but could not be opened or read (a full disk,
        // a read error, a copy of the program holding it, damage): nothing
        // can be said about who is signed in.
        Unreadable
    };

    // Opens the store and reads the settings; again after a failure.
    void openDb();
    // Tries settings that could not be read again now; true once read.
    bool retryReading();
    void closeDb();
    ReadState readState() const { return state; }
    // Why the settings could not be read, in LevelDB's words.
    QString readError() const { return error; }
    // The store opened and read, but a repair (now or in an earlier run)
    // had dropped its record: what the settings said is lost, while the
    // conversations beside them are intact. The state stays Unreadable.
    bool lostToDamage() const { return lost; }
    // The folder a repair kept the settings' damaged files in (the latest
    // one), or empty when there is none.
    QString damagedCopy() const;
    // New settings in place of settings lost to damage: what the program set
    // since the start (its language) and the keep-data mark, so the sign-in
    // that follows removes nothing; false (nothing changed) when they were
    // not lost or cannot be written.
    bool startAfresh();
    // Whether the settings carry the keep-data mark: the data on disk is
    // kept through the sign-in, and only its owner may sign in on it.
    bool keepsData() const;
    // Whether the mobile number ("98..." as the service takes it) may sign
    // in on the data on disk: the data has no recorded owner, or he is its
    // owner. Another person's sign-in would mix two accounts' data.
    bool ownerMatches(const QString& phoneNumber) const;
    // The folder the program keeps its data in.
    static QString dataFolder();

    // Reads "settingsObject" of the open store into the settings (whether the
    // store was there before the open tells a first start from damage);
    // true when what they say holds.
    bool readSettings();
    // Stores the object under "settingsObject"; false when the write failed.
    bool writeSettings();

    bool addSetting(const QString& key, const QString& value);
    bool getSetting(const QString& key, QString* value) const;
    bool removeSetting(const QString& key);
    // Empties the object and stores it at once; false when the write failed.
    // The main settings are kept.
    bool removeAllSettings();

    bool getMainSettings(QJsonObject* out) const;
    bool setMainSettings(const QJsonObject& settings);

    static const QString storeName;

signals:
    // The settings were read (also after an open that had failed).
    void settingsRead();

private:
    SettingStorage();
    ~SettingStorage() override;

    void cannotRead(const QString& why, bool closeStore);
    // Whether a repair kept a copy of the store's damaged files beside it.
    bool keptDamagedCopy() const;
    // Remembers (as a digest, beside the stores) whose data this is, once
    // the settings name a signed-in number.
    void recordOwner() const;
    static QString ownerFile();
    static QByteArray ownerDigest(const QString& phoneNumber);

    QJsonObject settings;
    ReadState state = ReadState::NotStored;
    // Whether the store was on disk before the last openDb() made it.
    bool existedBeforeOpen = false;
    bool lost = false;
    QString error;
};

#endif // SETTINGSTORAGE_H
