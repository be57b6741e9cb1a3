/*
 * Checks that SettingsStore keeps typed values in a JSON file, through ordinary use, bad input,
 * damaged files and competing processes. init() gives every test and data row its own folder and a
 * path to a file that does not exist yet. Most tests write and read one value through writeNick()
 * and readNick(), and open a second store on the same path to prove that the data is in the file
 * and not just in memory. The process tests start the settingswriter program, which writes
 * numbered values under the same key.
 */
#include "settings/registryerror.h"
#include "settings/settingsstore.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// settingswriter writes under this same key, so its values can be read back here.
const QString Key = QStringLiteral("\\Software\\QuorVane");
const QString Nick = QStringLiteral("Nick");

// Returns start unchanged when the store leaves its argument alone. Tests pass a marker such as
// "kept" to tell "nothing was read" from "something empty was read".
RegistryValue readNick(const SettingsStore &store, RegistryValue start = {})
{
    store.ReadRegistryValue(RegistryRoot::CurrentUser, Key, Nick, start);
    return start;
}

void writeNick(SettingsStore &store, const RegistryValue &value, ValueKind kind)
{
    store.WriteRegistryValue(RegistryRoot::CurrentUser, Key, Nick, value, kind);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is closed when the function returns, so the bytes are on disk before a store reads
    // them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// QTest passes column values through QVariant, which needs both types declared as metatypes. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RegistryValue)
Q_DECLARE_METATYPE(ValueKind)

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the file of another.
    void init();

    void roundTrip_data();
    void roundTrip();
    void writingAgainReplacesAnyKind();
    void firstRunReadsNothingAndCreatesNothing();
    void missingValueOrUnknownKindLeavesTheValue_data();
    void missingValueOrUnknownKindLeavesTheValue();
    void writeErrors_data();
    void writeErrors();
    void unwritableLocationIsAClearError();
    void damagedFileReadsAsEmptyAndIsReplaced_data();
    void damagedFileReadsAsEmptyAndIsReplaced();
    void twoProcessesWritingAtOnceLoseNothing();
    void killedWriterLeavesAGoodFileAndNoLock();
    void lockLeftEmptyByADeadWriterIsTakenOver();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSettingsStore::init()
{
    // The new folder is made before the old one is deleted, and deleting the old object also
    // removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The subfolder is not created here on purpose: the first write has to make it.
    m_path = m_dir->filePath(QStringLiteral("quorvane/settings.json"));
}

void TestSettingsStore::roundTrip_data()
{
    QTest::addColumn<RegistryValue>("written");
    QTest::addColumn<ValueKind>("kind");
    QTest::addColumn<RegistryValue>("read");

    // A text of eight characters with a zero in the middle. Written as String it ends at the zero
    // and reads back as "Tor"; written as Binary all eight characters return.
    const QString withZero = QStringLiteral("Tor") + QChar(0) + QStringLiteral("vell");
    QTest::newRow("string") << RegistryValue("Torvell") << ValueKind::String
                            << RegistryValue("Torvell");
    QTest::newRow("empty string stays a string")
        << RegistryValue(QString()) << ValueKind::String << RegistryValue(QString());
    QTest::newRow("empty value stored as empty text")
        << RegistryValue() << ValueKind::String << RegistryValue(QString());
    QTest::newRow("expandable string is never expanded")
        << RegistryValue("%HOME%\\x") << ValueKind::ExpandString << RegistryValue("%HOME%\\x");
    QTest::newRow("zero character cuts a string")
        << RegistryValue(withZero) << ValueKind::String << RegistryValue("Tor");
    // The smallest 32-bit integer. It is written as a subtraction because 2147483648 does not fit
    // an int before the minus sign is applied.
    QTest::newRow("integer") << RegistryValue(qint32(-2147483647 - 1)) << ValueKind::Integer
                             << RegistryValue(qint32(-2147483647 - 1));
    // The kind decides what is stored, not the type handed in: the text "4711" comes back as the
    // number 4711.
    QTest::newRow("integer from its digits")
        << RegistryValue("4711") << ValueKind::Integer << RegistryValue(qint32(4711));
    QTest::newRow("raw bytes read back as text, zero kept")
        << RegistryValue(withZero) << ValueKind::Binary << RegistryValue(withZero);
    QTest::newRow("raw bytes of letters beyond ASCII")
        << RegistryValue("Caf\u00e9") << ValueKind::Binary << RegistryValue("Caf\u00e9");
    // Here the number 12 becomes the bytes of its digits, so it reads back as the text "12".
    QTest::newRow("integer written as raw bytes")
        << RegistryValue(qint32(12)) << ValueKind::Binary << RegistryValue("12");
}

void TestSettingsStore::roundTrip()
{
    QFETCH(RegistryValue, written);
    QFETCH(ValueKind, kind);
    QFETCH(RegistryValue, read);

    SettingsStore store(m_path);
    writeNick(store, written, kind);
    QCOMPARE(readNick(store), read);
    // A second store on the same file, as the next run of the program.
    QCOMPARE(readNick(SettingsStore(m_path)), read);
}

void TestSettingsStore::writingAgainReplacesAnyKind()
{
    SettingsStore store(m_path);
    // The same name goes from integer to string to binary, and each read must show the latest kind
    // with nothing left of the one before.
    writeNick(store, qint32(7), ValueKind::Integer);
    QCOMPARE(readNick(store).toText(), QStringLiteral("7"));
    writeNick(store, QStringLiteral("Rammstein"), ValueKind::String);
    QCOMPARE(readNick(store), RegistryValue("Rammstein"));
    writeNick(store, QStringLiteral("Iliad"), ValueKind::Binary);
    QCOMPARE(readNick(store), RegistryValue("Iliad"));
    // Other values of the key stay as they were.
    store.WriteRegistryValue(RegistryRoot::CurrentUser, Key, QStringLiteral("Other"), qint32(1),
                             ValueKind::Integer);
    writeNick(store, QStringLiteral("Chair"), ValueKind::String);
    RegistryValue other;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, Key, QStringLiteral("Other"), other);
    QCOMPARE(other, RegistryValue(qint32(1)));
}

void TestSettingsStore::firstRunReadsNothingAndCreatesNothing()
{
    SettingsStore store(m_path);
    QCOMPARE(readNick(store), RegistryValue());
    QCOMPARE(readNick(store, QStringLiteral("kept")), RegistryValue("kept"));
    // Reading must not leave a file or even the folder behind; only the write below creates them.
    QVERIFY(!QFile::exists(m_path));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("quorvane"))));

    writeNick(store, QStringLiteral("Lobby42"), ValueKind::String);
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(readNick(store), RegistryValue("Lobby42"));
}

void TestSettingsStore::missingValueOrUnknownKindLeavesTheValue_data()
{
    QTest::addColumn<QByteArray>("file");
    // Wraps a "values" object in the nesting the store uses for Key. The outermost braces are
    // missing because the test adds them, which lets the last row supply its own nesting.
    const auto inKey = [](const QByteArray &values) {
        return R"("HKEY_CURRENT_USER":{"keys":{"Software":{"keys":{"QuorVane":{"values":)" + values
               + "}}}}}";
    };
    QTest::newRow("other value only") << inKey(R"({"Other":{"kind":"string","data":"x"}})");
    // The value exists, but its kind is one that this read does not deliver, so it is treated like
    // a missing value.
    QTest::newRow("list of strings")
        << inKey(R"({"Nick":{"kind":"multiString","data":["a","b"]}})");
    // The data must fit the kind; "x" is not turned into 0 or handed out as text.
    QTest::newRow("kind and data disagree") << inKey(R"({"Nick":{"kind":"integer","data":"x"}})");
    QTest::newRow("other key") << QByteArray(R"("HKEY_CURRENT_USER":{"keys":{"Software":{}}})");
}

void TestSettingsStore::missingValueOrUnknownKindLeavesTheValue()
{
    QFETCH(QByteArray, file);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    writeFile(m_path, "{" + file + "}");
    // Proves that the row is well-formed JSON. With a slip in the braces the file would count as
    // damaged, and the row would pass for the wrong reason.
    QVERIFY(QJsonDocument::fromJson("{" + file + "}").isObject());
    QCOMPARE(readNick(SettingsStore(m_path), QStringLiteral("kept")), RegistryValue("kept"));
}

void TestSettingsStore::writeErrors_data()
{
    QTest::addColumn<RegistryValue>("value");
    QTest::addColumn<ValueKind>("kind");
    QTest::addColumn<QString>("message");

    // The value itself is fine here, so the kind alone causes the error.
    QTest::newRow("kind none") << RegistryValue("x") << ValueKind::None
                               << QStringLiteral("The settings key could not be written.");
    QTest::newRow("integer from letters") << RegistryValue("abc") << ValueKind::Integer
                                          << QStringLiteral("'abc' is not a valid integer value");
    // An empty value is not taken as 0; the message quotes it as an empty text.
    QTest::newRow("integer from nothing") << RegistryValue() << ValueKind::Integer
                                          << QStringLiteral("'' is not a valid integer value");
}

void TestSettingsStore::writeErrors()
{
    QFETCH(RegistryValue, value);
    QFETCH(ValueKind, kind);
    QFETCH(QString, message);

    SettingsStore store(m_path);
    writeNick(store, QStringLiteral("before"), ValueKind::String);
    try {
        // The write goes to a key that does not exist yet, which shows how far it gets before it
        // fails.
        store.WriteRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("\\Software\\New"), Nick,
                                 value, kind);
        // Reached only if nothing was thrown; without it a silent success would pass the test.
        QFAIL("the write did not fail");
    } catch (const RegistryError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // The failed write made its key but no value, and touched nothing else.
    QCOMPARE(readNick(store), RegistryValue("before"));
    // The JSON is read directly because a key without values looks the same through the store as
    // no key at all.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject key = QJsonDocument::fromJson(file.readAll()).object();
    // Goes down one level per name to the object that holds the subkeys of Software. A missing
    // level gives an empty object, so the check below then fails cleanly.
    for (const char *name : {"HKEY_CURRENT_USER", "keys", "Software", "keys"})
        key = key.value(QLatin1String(name)).toObject();
    QVERIFY(key.contains(QStringLiteral("New")));
    RegistryValue read;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("\\Software\\New"), Nick,
                            read);
    QCOMPARE(read, RegistryValue());
}

void TestSettingsStore::unwritableLocationIsAClearError()
{
    // A file where the settings folder should be: no user, root included,
    // can write there.
    writeFile(m_dir->filePath(QStringLiteral("quorvane")), "not a folder");
    SettingsStore store(m_path);
    try {
        writeNick(store, QStringLiteral("x"), ValueKind::String);
        QFAIL("the write did not fail");
    } catch (const RegistryError &e) {
        const QString message = QString::fromUtf8(e.what());
        // The message has to name the folder, so that the user can see which place is the trouble.
        QVERIFY2(message.contains(m_dir->filePath(QStringLiteral("quorvane"))),
                 qPrintable(message));
    }
    // Reading from the same place is no error; it just finds nothing.
    QCOMPARE(readNick(store), RegistryValue());
}

void TestSettingsStore::damagedFileReadsAsEmptyAndIsReplaced_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    // The length is given because the first byte is zero and would otherwise end the array at
    // once. It counts 13 bytes and the closing zero of the literal.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe garbage \x01", 14);
    QTest::newRow("cut in the middle") << QByteArray(R"({"HKEY_CURRENT_USER":{"keys":{"Softw)");
    QTest::newRow("array instead of object") << QByteArray("[1,2,3]");
    // This is valid JSON with the right names, but "keys" is a text and "values" a number, so the
    // store cannot rely on successful parsing alone.
    QTest::newRow("keys of the wrong type")
        << QByteArray(R"({"HKEY_CURRENT_USER":{"keys":"x","values":7}})");
}

void TestSettingsStore::damagedFileReadsAsEmptyAndIsReplaced()
{
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    writeFile(m_path, content);

    SettingsStore store(m_path);
    // Damage is not reported as an error: the file reads as if it were empty, and the next write
    // puts a good one in its place.
    QCOMPARE(readNick(store), RegistryValue());
    writeNick(store, QStringLiteral("Healed"), ValueKind::String);
    QCOMPARE(readNick(SettingsStore(m_path)), RegistryValue("Healed"));
}

void TestSettingsStore::twoProcessesWritingAtOnceLoseNothing()
{
    constexpr int Count = 60;
    QProcess first, second;
    // Both writers start without a file or folder, so they also compete over creating them. Their
    // names do not overlap, A0 to A59 and B0 to B59, so a missing value means that one process
    // overwrote the other's work.
    first.start(QStringLiteral(SETTINGS_WRITER), {m_path, "A", QString::number(Count)});
    second.start(QStringLiteral(SETTINGS_WRITER), {m_path, "B", QString::number(Count)});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    SettingsStore store(m_path);
    for (const char *prefix : {"A", "B"}) {
        for (int i = 0; i < Count; ++i) {
            RegistryValue value;
            store.ReadRegistryValue(RegistryRoot::CurrentUser, Key,
                                    QLatin1String(prefix) + QString::number(i), value);
            QCOMPARE(value, RegistryValue(qint32(i)));
        }
    }
}

void TestSettingsStore::killedWriterLeavesAGoodFileAndNoLock()
{
    SettingsStore store(m_path);
    writeNick(store, QStringLiteral("Survivor"), ValueKind::String);

    QProcess writer;
    // The count is far larger than needed, so that the writer is still busy when it is killed.
    writer.start(QStringLiteral(SETTINGS_WRITER), {m_path, "K", "100000"});
    QVERIFY(writer.waitForStarted());
    // Let it write for a while, then kill it wherever it is.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            RegistryValue value;
            store.ReadRegistryValue(RegistryRoot::CurrentUser, Key, QStringLiteral("K20"), value);
            return !value.isEmpty();
        }(),
        30000);
    writer.kill();
    QVERIFY(writer.waitForFinished());

    // The value written before the kill must still be there, so the interrupted write may not have
    // cost the file its older content.
    QCOMPARE(readNick(store), RegistryValue("Survivor"));
    // A lock left behind by the dead writer does not stop the next write.
    writeNick(store, QStringLiteral("Next"), ValueKind::String);
    QCOMPARE(readNick(store), RegistryValue("Next"));
}

void TestSettingsStore::lockLeftEmptyByADeadWriterIsTakenOver()
{
    SettingsStore store(m_path);
    writeNick(store, QStringLiteral("Before"), ValueKind::String);
    // What a writer killed between making its lock and writing its process id
    // into it leaves behind, a few seconds ago.
    QFile lock(m_path + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The lock is dated six seconds back instead of waiting that long. setFileTime() needs an open
    // file, so this comes before close().
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-6),
                             QFileDevice::FileModificationTime));
    lock.close();

    writeNick(store, QStringLiteral("After"), ValueKind::String);
    QCOMPARE(readNick(store), RegistryValue("After"));
    // The write must also clear away the lock it took over, or later writers would find it again.
    QVERIFY(!QFile::exists(lock.fileName()));
}

// Provides an application object without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
