/*
 * Maps key paths onto nested JSON objects in one file. A write takes the lock, builds the value's
 * record, loads the document, rebuilds the branch down to the key and saves the whole document.
 * The load has to come after the lock, or a change saved by another process in between would be
 * overwritten. A read takes no lock: it loads the file, walks down the same branch and decodes the
 * record it finds. No document is kept between calls, so processes share their settings through
 * the file alone.
 */
#include "settings/settingsstore.h"

#include "settings/registryerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace {

// Each key is an object with up to two members, one for its child keys and one for its values, so
// a child key and a value may bear the same name. These strings are the file format: changing one
// hides what is already saved.
const QString Keys = QStringLiteral("keys");
const QString Values = QStringLiteral("values");
const QString KindField = QStringLiteral("kind");
const QString DataField = QStringLiteral("data");
constexpr int LockWaitMs = 10000;
// A writer that dies between making the lock file and writing its process id
// into it leaves a lock that only its age can show to be stale. A write holds
// the lock for milliseconds, so one this old is taken over, well within the
// wait above.
constexpr int StaleLockMs = 5000;

QString rootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::CurrentUser:
        break;
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::String:
        return QStringLiteral("string");
    case ValueKind::ExpandString:
        return QStringLiteral("expandString");
    case ValueKind::Integer:
        return QStringLiteral("integer");
    case ValueKind::Binary:
        return QStringLiteral("binary");
    case ValueKind::None:
        break;
    }
    return QString();
}

// Searches with kindName, so both directions share one set of names. An unknown or missing name
// gives None, which readRecord treats as no value.
ValueKind kindFromName(const QString &name)
{
    for (ValueKind kind :
         {ValueKind::String, ValueKind::ExpandString, ValueKind::Integer, ValueKind::Binary})
        if (name == kindName(kind))
            return kind;
    return ValueKind::None;
}

// "\Software\QuorVane" and "Software\QuorVane\" name the same key.
QStringList keyNames(const QString &keyPath)
{
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The value record for the data, or nothing when the kind cannot be written.
QJsonObject valueRecord(const RegistryValue &value, ValueKind kind)
{
    QJsonObject record{{KindField, kindName(kind)}};
    switch (kind) {
    case ValueKind::String:
    case ValueKind::ExpandString:
        record.insert(DataField, value.toText());
        break;
    case ValueKind::Integer:
        // Text that reads as a number is converted, so "42" is stored as the number 42, while
        // "12a" makes toInteger throw before any record is returned.
        record.insert(DataField, value.toInteger());
        break;
    case ValueKind::Binary:
        // JSON has no type for bytes, so the text's UTF-8 form is stored as Base64: "abc" becomes
        // "YWJj", and readRecord reverses both steps.
        record.insert(DataField, QString::fromLatin1(value.toText().toUtf8().toBase64()));
        break;
    case ValueKind::None:
        return {};
    }
    return record;
}

std::optional<RegistryValue> readRecord(const QJsonObject &record)
{
    const QJsonValue data = record.value(DataField);
    switch (kindFromName(record.value(KindField).toString())) {
    case ValueKind::String:
    case ValueKind::ExpandString: {
        if (!data.isString())
            return std::nullopt;
        // Without a zero character indexOf gives -1, and left(-1) returns the whole text.
        const QString text = data.toString();
        // A stored zero character ends the text, as it does in the registry.
        return RegistryValue(text.left(text.indexOf(QChar(0))));
    }
    case ValueKind::Integer:
        if (!data.isDouble())
            return std::nullopt;
        return RegistryValue(qint32(data.toInteger()));
    case ValueKind::Binary: {
        if (!data.isString())
            return std::nullopt;
        // Damaged Base64 gives no value at all instead of whatever bytes could still be decoded.
        const auto bytes = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        return RegistryValue(QString::fromUtf8(*bytes));
    }
    case ValueKind::None:
        break;
    }
    return std::nullopt;
}

// Returns a copy of key with the record placed under path, counted from depth. JSON objects are
// copied by value, so each level must put its changed child back into its parent. For the path
// Software, QuorVane and the name Nick, the record ends up at keys, Software, keys, QuorVane,
// values, Nick. Missing levels start as empty objects and siblings stay as they were. An empty
// record creates the keys but leaves the values alone.
QJsonObject withValue(QJsonObject key, const QStringList &path, qsizetype depth,
                      const QString &valueName, const QJsonObject &record)
{
    if (depth == path.size()) {
        if (!record.isEmpty()) {
            QJsonObject values = key.value(Values).toObject();
            values.insert(valueName, record);
            key.insert(Values, values);
        }
        return key;
    }
    QJsonObject children = key.value(Keys).toObject();
    children.insert(path.at(depth), withValue(children.value(path.at(depth)).toObject(), path,
                                              depth + 1, valueName, record));
    key.insert(Keys, children);
    return key;
}

// Reports whatever errno holds at this moment, so call it before anything else can change errno.
[[noreturn]] void failWithSystemError(const QString &what)
{
    throw RegistryError(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quorvane/settings.json");
}

void SettingsStore::WriteRegistryValue(RegistryRoot root, const QString &keyPath,
                                       const QString &valueName, const RegistryValue &value,
                                       ValueKind kind)
{
    // The lock file lies beside the settings file, so the folder must exist before the lock can be
    // taken.
    const QString directory = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(directory))
        failWithSystemError(QStringLiteral("Cannot create the settings folder %1").arg(directory));

    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw RegistryError(QStringLiteral("The settings file %1 is in use by another program")
                                    .arg(m_filePath));
        failWithSystemError(QStringLiteral("Cannot lock the settings file %1").arg(m_filePath));
    }

    // The key is made, and kept, even when the value cannot be written.
    std::optional<RegistryError> failure;
    QJsonObject record;
    if (kind == ValueKind::None) {
        failure.emplace(QStringLiteral("The settings key could not be written."));
    } else {
        // The error is held back, not passed on, so that the key is still saved below with an
        // empty record.
        try {
            record = valueRecord(value, kind);
        } catch (const RegistryError &e) {
            failure = e;
        }
    }

    // From here to the save the lock must stay held; its destructor releases it on return and on a
    // throw alike.
    QJsonObject document = load();
    const QString rootKey = rootName(root);
    document.insert(rootKey, withValue(document.value(rootKey).toObject(), keyNames(keyPath), 0,
                                       valueName, record));
    save(document);
    // Thrown only after the save. If the save itself fails, its error reaches the caller instead
    // of this one.
    if (failure)
        throw *failure;
}

void SettingsStore::ReadRegistryValue(RegistryRoot root, const QString &keyPath,
                                      const QString &valueName, RegistryValue &value) const
{
    QJsonObject key = load().value(rootName(root)).toObject();
    for (const QString &name : keyNames(keyPath)) {
        const QJsonValue child = key.value(Keys).toObject().value(name);
        // A missing level ends the search with value untouched, so a default that the caller put
        // there beforehand survives.
        if (!child.isObject())
            return;
        key = child.toObject();
    }
    if (const auto stored = readRecord(key.value(Values).toObject().value(valueName).toObject()))
        value = *stored;
}

QJsonObject SettingsStore::load() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bytes that do not parse give a null document, whose object is empty.
    return QJsonDocument::fromJson(file.readAll()).object();
}

void SettingsStore::save(const QJsonObject &document) const
{
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw RegistryError(QStringLiteral("Cannot write the settings file %1: %2")
                                .arg(m_filePath, file.errorString()));
    // The result needs no check here: QSaveFile remembers a failed write and commit then returns
    // false, leaving the old file in place.
    file.write(QJsonDocument(document).toJson());
    if (!file.commit())
        throw RegistryError(QStringLiteral("Cannot write the settings file %1: %2")
                                .arg(m_filePath, file.errorString()));
}
