/*
 * Exercises the Registry store end to end. Typed values written through one Registry object are
 * read back by another built on the same files, and the on-disk text is checked line by line.
 * Further tests cover defaults on a type mismatch, case-insensitive names, the read rules of text
 * types, damaged and random input, and two instances sharing a file. They also cover the
 * machine-to-user overlay, copying values, key enumeration and deletion, and writeTogether batches
 * that land entirely or not at all. Each test builds a TestEnv first; most use its context's
 * registry and restart the context to force a fresh read from disk.
 */
#include "TestEnv.h"
#include "store/Registry.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The key path most tests use, with backslash separators as in the registry.
const QString key = u"Software\\Quarvel Software\\Quarvel Backup\\Einstellungen"_s;
} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void typedValuesRoundTripThroughTheFile_data();
    void typedValuesRoundTripThroughTheFile();
    void readsOfTheWrongTypeGiveTheDefault();
    void namesAreCaseInsensitiveAndKeepTheirFirstSpelling();
    void textTypesFollowTheirReadRules();
    void damagedFilesGiveDefaultsAndKeepWhatIsReadable();
    void anotherWriterIsSeenAndNotOverwritten();
    void machineWritesFallBackToTheUserOverlay();
    void copyValuesConvertsTypesAndSkipsSubkeys();
    void keysEnumerateAndDeleteLikeTheRegistry();
    void writesTogetherAreAllOrNothing_data();
    void writesTogetherAreAllOrNothing();
};

void TestRegistry::typedValuesRoundTripThroughTheFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("plain") << u"abc"_s;
    QTest::addRow("quotes and backslashes") << u"C:\\Pfad \"mit\" Zeichen\\"_s;
    QTest::addRow("umlauts") << u"Größe – 50 €"_s;
    QTest::addRow("line breaks and tabs") << u"eins\r\nzwei\tdrei"_s;
    // An empty QString must be stored and read back as empty, not replaced by the "default" passed
    // to textValue below.
    QTest::addRow("empty") << QString();
}

void TestRegistry::typedValuesRoundTripThroughTheFile()
{
    QFETCH(QString, text);
    TestEnv env;
    // Four bytes including a NUL and 0xFF; the explicit length keeps the NUL from ending the
    // literal.
    const QByteArray binary("\x00\x01\xFF\x7F", 4);
    {
        // The inner scope destroys this writer before the rereading instance is built, so the
        // reread shares no in-memory state with it.
        Registry reg(RegistryFiles::standard());
        reg.setTextValue(RegRoot::CurrentUser, key, u"Text"_s, text);
        // -1 is stored as a 32-bit dword: the file shows ffffffff, and reading it back gives -1
        // again.
        reg.setDwordValue(RegRoot::CurrentUser, key, u"Zahl"_s, -1);
        reg.setBinaryValue(RegRoot::CurrentUser, key, u"Bytes"_s, binary);
    }
    Registry reread(RegistryFiles::standard()); // a new process reads the file
    QCOMPARE(reread.textValue(RegRoot::CurrentUser, key, u"Text"_s, u"default"_s), text);
    QCOMPARE(reread.dwordValue(RegRoot::CurrentUser, key, u"Zahl"_s), -1);
    QCOMPARE(reread.binaryValue(RegRoot::CurrentUser, key, u"Bytes"_s), binary);
    QCOMPARE(reread.valueType(RegRoot::CurrentUser, key, u"Text"_s), RegType::Sz);

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Both the group and other read bits must be clear on the user file.
    QVERIFY(!(QFile::permissions(RegistryFiles::standard().userFile) & others)); // password forms live here
    const QByteArray file = TestEnv::readFile(RegistryFiles::standard().userFile);
    QVERIFY(file.startsWith("Windows Registry Editor Version 5.00\n"));
    QVERIFY(file.contains("[HKEY_CURRENT_USER\\Software\\Quarvel Software\\Quarvel Backup\\Einstellungen]\n"));
    QVERIFY(file.contains("\"Zahl\"=dword:ffffffff\n"));
    // Binary data is written as comma-separated lowercase hex pairs, one per byte.
    QVERIFY(file.contains("\"Bytes\"=hex:00,01,ff,7f\n"));
    const QStringList leftovers =
        QDir(QFileInfo(RegistryFiles::standard().userFile).path()).entryList({u"*.reg*"_s}, QDir::Files);
    // Only the hive and its lock may remain; entryList sorts by name, so the expected list is in
    // that order.
    QCOMPARE(leftovers, QStringList({u"user.reg"_s, u"user.reg.lock"_s})); // no temporary files stay
}

// Each typed reader returns its default when the stored value has another type: the text "1" is
// not read as a dword, and a dword is read neither as text nor as bytes. A missing value gives 0
// or an empty string when no default is passed.
void TestRegistry::readsOfTheWrongTypeGiveTheDefault()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    reg.setTextValue(RegRoot::CurrentUser, key, u"QuickMode"_s, u"1"_s);
    reg.setDwordValue(RegRoot::CurrentUser, key, u"Count"_s, 7);
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, key, u"QuickMode"_s, 42), 42);
    QCOMPARE(reg.textValue(RegRoot::CurrentUser, key, u"Count"_s, u"d"_s), u"d"_s);
    QCOMPARE(reg.binaryValue(RegRoot::CurrentUser, key, u"Count"_s, "x"), QByteArray("x"));
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, key, u"Missing"_s), 0);
    QCOMPARE(reg.textValue(RegRoot::LocalMachine, key, u"Missing"_s), QString());
}

void TestRegistry::namesAreCaseInsensitiveAndKeepTheirFirstSpelling()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    reg.setDwordValue(RegRoot::CurrentUser, key, u"QuickMode"_s, 1);
    // The same key and value name in other case overwrite the existing value (2 replaces 1).
    // valueNames then still shows the spelling that was written first.
    reg.setDwordValue(RegRoot::CurrentUser, key.toUpper(), u"QUICKMODE"_s, 2);
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, key.toLower(), u"quickmode"_s), 2);
    QCOMPARE(reg.valueNames(RegRoot::CurrentUser, key), QStringList{u"QuickMode"_s});
    // Any ancestor of a written key exists, matched in any case, because setting a value creates
    // each parent key.
    QVERIFY(reg.keyExists(RegRoot::CurrentUser, u"software\\QUARVEL software"_s));
}

// Sz and ExpandSz values are cut at the first NUL, so only the part before it is read back.
// MultiSz keeps every character, including the embedded and trailing NULs. The restart makes all
// three reads come from the file's encoding.
void TestRegistry::textTypesFollowTheirReadRules()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    const QString withZero = u"vorne"_s + QChar(0) + u"hinten"_s;
    reg.setRawValue(RegRoot::CurrentUser, key, u"Expand"_s, RegType::ExpandSz, withZero.toUtf8());
    reg.setRawValue(RegRoot::CurrentUser, key, u"Multi"_s, RegType::MultiSz, (withZero + QChar(0)).toUtf8());
    reg.setTextValue(RegRoot::CurrentUser, key, u"Sz"_s, withZero);
    env.restartContext();
    Registry& reread = env.ctx->registry;
    QCOMPARE(reread.textValue(RegRoot::CurrentUser, key, u"Expand"_s), u"vorne"_s);
    QCOMPARE(reread.textValue(RegRoot::CurrentUser, key, u"Sz"_s), u"vorne"_s);
    QCOMPARE(reread.textValue(RegRoot::CurrentUser, key, u"Multi"_s), withZero + QChar(0));
}

void TestRegistry::damagedFilesGiveDefaultsAndKeepWhatIsReadable()
{
    TestEnv env;
    const QString userFile = RegistryFiles::standard().userFile;
    // Each line breaks a different rule. Only what is asserted below is relied on: the valid dword
    // 1f reads as 31, a bad number or unterminated text gives the default, and a bad hex list
    // gives empty bytes. From the odd-length hex(7) list, only the complete pair 41,00 gives "A".
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Q]\n"
                               "\"good\"=dword:0000001f\n"
                               "\"badnumber\"=dword:zz\n"
                               "\"badhex\"=hex:01,2g,03\n"
                               "\"unterminated=\"abc\n"
                               "\"open\"=\"no end\n"
                               "garbage line = \xFF\xFE\n"
                               "[HKEY_CURRENT_USER\\Software\\Q\n"
                               "\"wrapped\"=hex:01,02,\\\n  03\n"
                               "[HKEY_CURRENT_USER\\Software\\R]\n"
                               "\"wide\"=hex(7):41,00,42\n"; // odd byte count
    // mid drops the test folder's path and its slash, since writeFile takes a path relative to the
    // test folder.
    env.writeFile(userFile.mid(env.path().size() + 1), damaged);
    env.restartContext();
    Registry& reg = env.ctx->registry;
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, u"Software\\Q"_s, u"good"_s), 31);
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, u"Software\\Q"_s, u"badnumber"_s, 5), 5);
    QCOMPARE(reg.binaryValue(RegRoot::CurrentUser, u"Software\\Q"_s, u"badhex"_s), QByteArray());
    QCOMPARE(reg.textValue(RegRoot::CurrentUser, u"Software\\Q"_s, u"open"_s, u"d"_s), u"d"_s);
    QCOMPARE(reg.textValue(RegRoot::CurrentUser, u"Software\\R"_s, u"wide"_s), u"A"_s);

    // Random bytes never crash the reader.
    QByteArray noise(4096, '\0');
    // Byte i is (i * 7919 + 13) mod 251, so every run sees the same input: for example byte 0 is
    // 13 and byte 1 is 151.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    env.writeFile(userFile.mid(env.path().size() + 1), "[HKEY_CURRENT_USER\\A]\n" + noise);
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, u"A"_s, u"x"_s, 9), 9);
    // After reading noise, the store must still accept a write and return it.
    reg.setDwordValue(RegRoot::CurrentUser, u"A"_s, u"x"_s, 1); // and the store can be written again
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, u"A"_s, u"x"_s, 9), 1);
}

// Two instances on the same files each see the other's write before making their own. A third
// finds all three names in write order, so neither instance overwrote the other's value.
void TestRegistry::anotherWriterIsSeenAndNotOverwritten()
{
    TestEnv env;
    Registry first(RegistryFiles::standard());
    Registry second(RegistryFiles::standard());
    first.setTextValue(RegRoot::CurrentUser, key, u"a"_s, u"1"_s);
    QCOMPARE(second.textValue(RegRoot::CurrentUser, key, u"a"_s), u"1"_s);
    second.setTextValue(RegRoot::CurrentUser, key, u"b"_s, u"2"_s);
    first.setTextValue(RegRoot::CurrentUser, key, u"c"_s, u"3"_s);
    Registry third(RegistryFiles::standard());
    QCOMPARE(third.valueNames(RegRoot::CurrentUser, key), QStringList({u"a"_s, u"b"_s, u"c"_s}));
}

void TestRegistry::machineWritesFallBackToTheUserOverlay()
{
    TestEnv env;
    RegistryFiles files = RegistryFiles::standard();
    // A machine-wide value written by the administrator.
    Registry admin(files);
    admin.setDwordValue(RegRoot::LocalMachine, key, u"runasservice"_s, 0);
    admin.setTextValue(RegRoot::LocalMachine, key, u"shared"_s, u"machine"_s);
    QVERIFY(QFile::exists(files.machineFile));

    // An ordinary user cannot write there: writes land in the overlay, which is read first.
    const QString machineFolder = QFileInfo(files.machineFile).path();
    // With the folder read and execute only, and the file read-only, a non-root owner can neither
    // create nor replace the machine file.
    QFile::setPermissions(machineFolder, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(files.machineFile, QFile::ReadOwner);
    // If write access is still granted despite these modes, the process has root privileges. The
    // machine file is then pointed at a /proc path where nothing can be created.
    const bool rootIgnoresPermissions = ::access(QFile::encodeName(files.machineFile).constData(), W_OK) == 0;
    if (rootIgnoresPermissions) // root writes anywhere: point the machine file where nothing can be created
        files.machineFile = u"/proc/qvsafe-none/machine.reg"_s;
    Registry user(files);
    user.setTextValue(RegRoot::LocalMachine, key, u"shared"_s, u"user"_s);
    QCOMPARE(user.textValue(RegRoot::LocalMachine, key, u"shared"_s), u"user"_s);
    // The refused machine write must have created the fallback file.
    QVERIFY(QFile::exists(files.machineFallbackFile));
    // The administrator's value is still found under the overlay only when the machine file was
    // not redirected away.
    if (!rootIgnoresPermissions)
        QCOMPARE(user.dwordValue(RegRoot::LocalMachine, key, u"runasservice"_s, 5), 0);
    QFile::setPermissions(machineFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// copyValues copies the values of one key only. The MultiSz value is left out, ExpandSz arrives as
// Sz with its text unchanged, dword and binary keep their types, and the subkey is not copied. The
// names keep the source's order.
void TestRegistry::copyValuesConvertsTypesAndSkipsSubkeys()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    reg.setTextValue(RegRoot::CurrentUser, key, u"Text"_s, u"t"_s);
    reg.setRawValue(RegRoot::CurrentUser, key, u"Expand"_s, RegType::ExpandSz, "$HOME/x");
    reg.setRawValue(RegRoot::CurrentUser, key, u"Multi"_s, RegType::MultiSz, QByteArray("a\0b\0", 4));
    reg.setDwordValue(RegRoot::CurrentUser, key, u"Dword"_s, 3);
    reg.setBinaryValue(RegRoot::CurrentUser, key, u"Bin"_s, "\x01\x02");
    reg.setTextValue(RegRoot::CurrentUser, key + u"\\Sub"_s, u"deep"_s, u"d"_s);

    reg.copyValues(RegRoot::CurrentUser, key, RegRoot::LocalMachine, key);
    QCOMPARE(reg.valueNames(RegRoot::LocalMachine, key), QStringList({u"Text"_s, u"Expand"_s, u"Dword"_s, u"Bin"_s}));
    QCOMPARE(reg.valueType(RegRoot::LocalMachine, key, u"Expand"_s), RegType::Sz);
    QCOMPARE(reg.textValue(RegRoot::LocalMachine, key, u"Expand"_s), u"$HOME/x"_s);
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, key, u"Dword"_s), 3);
    QCOMPARE(reg.binaryValue(RegRoot::LocalMachine, key, u"Bin"_s), QByteArray("\x01\x02"));
    QVERIFY(!reg.keyExists(RegRoot::LocalMachine, key + u"\\Sub"_s));
}

void TestRegistry::keysEnumerateAndDeleteLikeTheRegistry()
{
    TestEnv env;
    Registry& reg = env.ctx->registry;
    const QString product = RegKeys::Product;
    reg.createKeyPath(RegRoot::CurrentUser, RegKeys::Forms);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::RecentFiles, u"x"_s, 1);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::RecentFiles + u"\\Deeper"_s, u"y"_s, 1);
    // subkeys lists child keys with their stored spelling, in the order shown.
    QCOMPARE(reg.subkeys(RegRoot::CurrentUser, product), QStringList({u"forms"_s, u"RecentFiles"_s}));

    // A key that still has a subkey is left in place together with its values.
    reg.deleteKeyPath(RegRoot::CurrentUser, RegKeys::RecentFiles); // has a subkey: stays
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, RegKeys::RecentFiles, u"x"_s), 1);
    reg.deleteKeyPath(RegRoot::CurrentUser, RegKeys::Forms);
    QVERIFY(!reg.keyExists(RegRoot::CurrentUser, RegKeys::Forms));
    // deleteValue matches the name regardless of case, so "X" removes the value written as "x".
    reg.deleteValue(RegRoot::CurrentUser, RegKeys::RecentFiles, u"X"_s);
    QVERIFY(reg.valueNames(RegRoot::CurrentUser, RegKeys::RecentFiles).isEmpty());
}

void TestRegistry::writesTogetherAreAllOrNothing_data()
{
    // What stands where the store writes; a folder cannot be opened or replaced as a file, not even by root.
    QTest::addColumn<QString>("folderAt");
    QTest::addColumn<QString>("reason");
    QTest::addRow("lock file") << u"user.reg.lock"_s << u"user.reg.lock: Is a directory"_s;
    QTest::addRow("settings file") << u"user.reg"_s << u"user.reg: Is a directory"_s;
}

void TestRegistry::writesTogetherAreAllOrNothing()
{
    QFETCH(QString, folderAt);
    QFETCH(QString, reason);
    TestEnv env;
    const QString folder = env.path(u"settings/"_s);
    Registry registry(RegistryFiles{folder + u"user.reg"_s, folder + u"machine.reg"_s, QString()});
    // Inside writeTogether, a value can be read at once, but the file is not created until the
    // batch ends.
    registry.writeTogether([&] {
        registry.setDwordValue(RegRoot::CurrentUser, key, u"A"_s, 1);
        QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, key, u"A"_s), 1); // seen before the batch is written
        QVERIFY(!QFileInfo::exists(folder + u"user.reg"_s));
        registry.setTextValue(RegRoot::CurrentUser, key, u"B"_s, u"eins"_s);
    });
    QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, key, u"A"_s), 1);
    const QByteArray before = TestEnv::readFile(folder + u"user.reg"_s);

    // For the settings-file row, the hive is moved aside first so its bytes can be restored for
    // the final comparison.
    if (folderAt == u"user.reg"_s)
        QVERIFY(QFile::rename(folder + u"user.reg"_s, folder + u"user.reg.saved"_s));
    // Removes the file at that name, such as the lock left by the first batch, so a directory can
    // be made in its place.
    QFile::remove(folder + folderAt);
    QVERIFY(QDir().mkpath(folder + folderAt));
    // Holds the caught error so its description can be compared after the try block.
    QvError failure(0, {});
    try {
        registry.writeTogether([&] {
            registry.setDwordValue(RegRoot::CurrentUser, key, u"A"_s, 2);
            registry.setTextValue(RegRoot::CurrentUser, key, u"B"_s, u"zwei"_s);
        });
        // Reached only if writeTogether returned without throwing.
        QFAIL("the writes did not fail");
    } catch (const QvError& error) {
        failure = error;
    }
    QCOMPARE(failure.description(), folder + reason);
    // This single write does not throw, and the checks below still expect the batch value 1, so 3
    // is not kept either.
    registry.setDwordValue(RegRoot::CurrentUser, key, u"A"_s, 3); // outside writeTogether a failure does nothing

    // Nothing of the failed writes is seen or stored.
    QVERIFY(QDir(folder + folderAt).removeRecursively());
    if (folderAt == u"user.reg"_s)
        QVERIFY(QFile::rename(folder + u"user.reg.saved"_s, folder + u"user.reg"_s));
    // After the blocking directories are gone, the file must match the first batch byte for byte.
    // The reads must give that batch's values, so the failed batch was discarded from memory too.
    QCOMPARE(TestEnv::readFile(folder + u"user.reg"_s), before);
    QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, key, u"A"_s), 1);
    QCOMPARE(registry.textValue(RegRoot::CurrentUser, key, u"B"_s), u"eins"_s);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
