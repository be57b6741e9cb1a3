#pragma once

#include "settings/registryvalue.h"

#include <QJsonObject>
#include <QString>

// The per-user settings store: a tree of keys, addressed by backslash
// separated paths, each holding named values of a kind. It lives in one file
// that several copies of the program may write at once: every write replaces
// the file whole, under a lock shared between processes, so a reader sees the
// old file or the new one and no write is lost. A damaged or unreadable file
// reads as empty, and the next write replaces it.
class SettingsStore
{
public:
    explicit SettingsStore(QString filePath);

    // The store of the current user, in the XDG configuration directory.
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }

    // Stores the value under the name in the key, creating the key and its
    // parents as needed. Throws RegistryError when the store cannot be
    // written, for the kind None, and when an integer is asked for and the
    // value does not read as one; the key is made all the same.
    void WriteRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                            const RegistryValue &value, ValueKind kind);

    // Sets the value to the stored one when the key and the value exist and
    // the value has a kind this program reads; otherwise leaves it as it is.
    // Never creates anything.
    void ReadRegistryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                           RegistryValue &value) const;

private:
    QJsonObject load() const;
    void save(const QJsonObject &document) const;

    QString m_filePath;
};
