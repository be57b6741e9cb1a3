// The settings store over a file of any bytes (one that another program, a
// crash or a full disk left behind): reading never faults, and a value
// written then reads back as written, whatever the file held before.

#include "fuzz/fuzzcheck.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString NickKey = QStringLiteral("\\Software\\QuorVane");
const QString NickValue = QStringLiteral("Nick");

RegistryValue read(const SettingsStore &store, const QString &keyPath, const QString &name)
{
    RegistryValue value;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, keyPath, name, value);
    return value;
}

// Every write of the store is made durable, which a disk makes slow; a
// folder in memory keeps the runs fast.
QTemporaryDir scratchFolder()
{
    if (QDir(QStringLiteral("/dev/shm")).exists())
        return QTemporaryDir(QStringLiteral("/dev/shm/fuzz_settingsstore-XXXXXX"));
    return QTemporaryDir();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir = scratchFolder();
    static const QString path = dir.filePath(QStringLiteral("quorvane/settings.json"));
    static bool made = QDir().mkpath(dir.filePath(QStringLiteral("quorvane")));
    check(made, "no folder for the settings file");

    FuzzedDataProvider input(data, size);
    // One write an input, a string or an integer: a write costs more than
    // all the rest of a run.
    const bool integer = input.ConsumeBool();
    const std::string nameBytes = input.ConsumeRandomLengthString(16);
    const QString name = QString::fromUtf8(nameBytes.data(), qsizetype(nameBytes.size()));
    const qint32 number = input.ConsumeIntegral<qint32>();
    const std::string fileBytes = input.ConsumeRemainingBytesAsString();
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
        file.write(fileBytes.data(), qint64(fileBytes.size()));
    }

    SettingsStore store(path);
    read(store, QStringLiteral("\\"), QString());
    read(store, name, name);

    // The next write replaces whatever could not be read, and keeps what
    // could.
    const RegistryValue before = read(store, NickKey, name);
    if (integer) {
        store.WriteRegistryValue(RegistryRoot::CurrentUser, name, NickValue, number,
                                 ValueKind::Integer);
        check(read(store, name, NickValue) == RegistryValue(number),
              "an integer read back otherwise");
    } else {
        store.WriteRegistryValue(RegistryRoot::CurrentUser, NickKey, NickValue, name,
                                 ValueKind::String);
        check(read(store, NickKey, NickValue) == RegistryValue(name.left(name.indexOf(QChar(0)))),
              "a string read back otherwise");
    }
    if (name != NickValue)
        check(read(store, NickKey, name) == before, "a value lost by writing another");
    return 0;
}
