#include "webapi/GeneralApi/settingstorage.h"

#include "foundation/simpleqtlogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <durablefile.h>

namespace {
const QString kSettingsObject = QStringLiteral("settingsObject");
const QString kMainSettings = QStringLiteral("_mainSettings");
// Set in settings started afresh over lost ones: the data on disk stays.
const QString kKeepData = QStringLiteral("KeepData");
const QString kPhoneNo = QStringLiteral("PhoneNo");
const QString kUserName = QStringLiteral("Username");

SettingStorage* settingStorageInstance = nullptr;
QMutex settingStorageInstanceMutex;
} // namespace

const QString SettingStorage::storeName = QStringLiteral("settingsDataBase");

SettingStorage* SettingStorage::getInstance()
{
    QMutexLocker lock(&settingStorageInstanceMutex);
    if (!settingStorageInstance)
        settingStorageInstance = new SettingStorage();
    return settingStorageInstance;
}

void SettingStorage::deleteInstance()
{
    QMutexLocker lock(&settingStorageInstanceMutex);
    delete settingStorageInstance;
    settingStorageInstance = nullptr;
}

SettingStorage::SettingStorage()
{
    connect(this, &QLevelDB::openedAgain, this, [this] { readSettings(); });
    openDb();
}

SettingStorage::~SettingStorage()
{
    if (isOpen() && state != ReadState::Unreadable)
        writeSettings();
    closeDb();
}

void SettingStorage::openDb()
{
    // Whether there is a store at all is seen before the open, which would
    // make a missing one.
    existedBeforeOpen = QLevelDB::existsOnDisk(pathForName(storeName));
    // What is in memory stays until the store's own object replaces it.
    error.clear();
    lost = false;
    setDBName(storeName);
    readSettings();
}

bool SettingStorage::retryReading()
{
    if (state != ReadState::Unreadable)
        return true;
    // A store whose open failed is tried again where it is (it also tries
    // by itself, and openedAgain() reads it then); one that opened but whose
    // record could not be read, or one that refuses, is opened anew.
    if (openStatus() == IOError && retryOpenNow())
        return state != ReadState::Unreadable;
    if (openStatus() != IOError)
        openDb();
    return state != ReadState::Unreadable;
}

bool SettingStorage::readSettings()
{
    const bool existed = existedBeforeOpen;
    if (openStatus() != Ok) {
        // Left as it is: one that cannot open now is tried again by
        // itself, and openedAgain() reads it then.
        cannotRead(lastError(), false);
        return false;
    }
    QJsonObject stored;
    if (DataBase::get(kSettingsObject, &stored)) {
        settings = stored;
        state = ReadState::Read;
        recordOwner();
        emit settingsRead();
        return true;
    }
    // The record is there but does not read back, or the read failed:
    // that is not "nobody is signed in".
    if (lastReadStatus() != NotFound) {
        cannotRead(lastError().isEmpty() ? QStringLiteral("the settings record is damaged")
                                         : lastError(),
                   true);
        return false;
    }
    // A repair (now or in an earlier run) that dropped the record lost
    // what it said: not "nobody is signed in".
    if (repairedAtOpen() || keptDamagedCopy()) {
        lost = true;
        cannotRead(QStringLiteral("the settings were damaged and could not be recovered; "
                                  "their files are kept beside them"),
                   true);
        return false;
    }
    state = existed ? ReadState::Read : ReadState::NotStored;
    emit settingsRead();
    return true;
}

bool SettingStorage::keptDamagedCopy() const
{
    // A repaired store's files as they were are kept beside it.
    const QFileInfo store(filename());
    return !store.dir()
                .entryList({store.fileName() + QStringLiteral(".damaged-*")}, QDir::Dirs)
                .isEmpty();
}

QString SettingStorage::damagedCopy() const
{
    const QFileInfo store(pathForName(storeName));
    const QFileInfoList copies = store.dir().entryInfoList(
        {store.fileName() + QStringLiteral(".damaged-*")}, QDir::Dirs, QDir::Time);
    return copies.isEmpty() ? QString() : QDir::cleanPath(copies.first().absoluteFilePath());
}

bool SettingStorage::startAfresh()
{
    if (!lost)
        return false;
    setDBName(storeName);
    if (openStatus() != Ok) {
        cannotRead(lastError(), false);
        return false;
    }
    // What the program set since the start (its language) stays.
    QJsonObject fresh = settings;
    fresh.insert(kKeepData, QStringLiteral("true"));
    if (!DataBase::put(kSettingsObject, fresh)) {
        cannotRead(lastError(), true);
        return false;
    }
    L_WARN(QStringLiteral("SettingStorage::startAfresh | settings lost to damage started anew; "
                          "the data is kept"));
    settings = fresh;
    lost = false;
    error.clear();
    state = ReadState::Read;
    emit settingsRead();
    return true;
}

bool SettingStorage::keepsData() const
{
    return state != ReadState::Unreadable && settings.contains(kKeepData);
}

QString SettingStorage::ownerFile()
{
    return QFileInfo(pathForName(storeName)).absolutePath() + QStringLiteral("/dataOwner");
}

QByteArray SettingStorage::ownerDigest(const QString& phoneNumber)
{
    return QCryptographicHash::hash("quorvel data owner " + phoneNumber.toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}

bool SettingStorage::ownerMatches(const QString& phoneNumber) const
{
    QFile file(ownerFile());
    if (!file.exists())
        return true;
    // An owner that cannot be read now is not taken for none.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().trimmed() == ownerDigest(phoneNumber);
}

void SettingStorage::recordOwner() const
{
    const QString phone = settings.value(kPhoneNo).toString();
    if (phone.isEmpty() || settings.value(kUserName).toString().isEmpty())
        return;
    const QByteArray digest = ownerDigest(phone);
    QFile current(ownerFile());
    if (current.open(QIODevice::ReadOnly) && current.readAll().trimmed() == digest)
        return;
    current.close();
    QString error;
    if (!DurableFile::write(ownerFile(), digest, &error))
        L_ERROR(QStringLiteral("SettingStorage::recordOwner | cannot record whose data this is: ") +
                error);
}

void SettingStorage::cannotRead(const QString& why, bool closeStore)
{
    state = ReadState::Unreadable;
    error = why;
    L_ERROR(QStringLiteral("SettingStorage::openDb | the settings cannot be read: ") + why);
    // Nothing is written over settings that could not be read.
    if (closeStore)
        close();
}

QString SettingStorage::dataFolder()
{
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    return QDir::cleanPath(locations.isEmpty() ? QDir::homePath() : locations.first());
}

void SettingStorage::closeDb()
{
    close();
}

bool SettingStorage::writeSettings()
{
    if (state == ReadState::Unreadable)
        return writeFailed(QStringLiteral("the settings could not be read"));
    const bool written = DataBase::put(kSettingsObject, settings);
    if (!written)
        L_ERROR(QStringLiteral("SettingStorage::writeSettings | settings could not be stored"));
    else
        recordOwner();
    return written;
}

bool SettingStorage::addSetting(const QString& key, const QString& value)
{
    settings.insert(key, value);
    return true;
}

bool SettingStorage::getSetting(const QString& key, QString* value) const
{
    const auto it = settings.constFind(key);
    if (it == settings.constEnd())
        return false;
    const QJsonValue v = *it;
    if (v.isString())
        *value = v.toString();
    else if (v.isBool())
        *value = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (v.isDouble())
        *value = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    else
        *value = QString();
    return true;
}

bool SettingStorage::removeSetting(const QString& key)
{
    settings.remove(key);
    return true;
}

bool SettingStorage::removeAllSettings()
{
    settings = QJsonObject();
    return writeSettings();
}

bool SettingStorage::getMainSettings(QJsonObject* out) const
{
    return DataBase::get(kMainSettings, out);
}

bool SettingStorage::setMainSettings(const QJsonObject& mainSettings)
{
    if (state == ReadState::Unreadable)
        return writeFailed(QStringLiteral("the settings could not be read"));
    const bool written = DataBase::put(kMainSettings, mainSettings);
    if (!written)
        L_ERROR(QStringLiteral("SettingStorage::setMainSettings | main settings could not be "
                               "stored"));
    return written;
}
