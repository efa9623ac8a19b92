/*
 * Checks that job files, auto-backup definition files, settings hives and language files that are
 * not regular files (FIFO, device node, folder, link to a device, sparse file past a size cap) are
 * refused with a message naming the path, or replaced by defaults, rather than read. Each
 * data-driven test builds a fresh TestEnv and places the strange object with MAKE_STRANGE, which
 * skips the row when the system will not allow it. It then calls the loader and searches the
 * message boxes the scripted UI collected. Further tests check that the stored language setting
 * can only name a file inside the language folder. The last test runs the built program on a FIFO
 * job, with a time bound, and checks its exit code and stderr.
 */
#include "TestEnv.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "engine/BackupSet.h"
#include "store/Registry.h"
#include "store/Translator.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// What is found where a regular file is expected.
enum class Strange { Fifo, Device, Folder, LinkToDevice, OverLarge };

// Shared by the four _data functions, so the same five rows run against every loader.
void addStrangeRows()
{
    QTest::addColumn<Strange>("strange");
    QTest::addRow("FIFO") << Strange::Fifo;
    QTest::addRow("character device") << Strange::Device;
    QTest::addRow("folder") << Strange::Folder;
    QTest::addRow("link to /dev/zero") << Strange::LinkToDevice;
    QTest::addRow("sparse file over the cap") << Strange::OverLarge;
}

// Puts the strange thing at path (its folder exists); a file over the cap is sparse, one byte over limit.
// Answers false when the system does not let the test make it (a device node without CAP_MKNOD).
bool makeStrange(Strange strange, const QString& path, qint64 limit)
{
    // POSIX calls need the path in the local 8-bit file name encoding.
    const QByteArray name = QFile::encodeName(path);
    switch (strange) {
    case Strange::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Strange::Device: // the node of /dev/zero
        // Creating a device node needs privileges, so this usually fails without them and the row
        // is skipped.
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case Strange::Folder:
        return QDir().mkdir(path);
    case Strange::LinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Strange::OverLarge: {
        QFile file(path);
        // One byte past the cap for the kind under test; for a job file that is 16777216 + 1 =
        // 16777217 bytes.
        return file.open(QIODevice::WriteOnly) && file.resize(limit + 1);
    }
    }
    // Reached only for a value outside the enum; it also keeps every path returning.
    return false;
}

// A macro rather than a function, because QSKIP must return from the calling test. The skip text
// adds the system's last error.
#define MAKE_STRANGE(strange, path, limit)                                                                             \
    if (!makeStrange(strange, path, limit))                                                                            \
        QSKIP(qPrintable(u"cannot make it here: "_s + QString::fromLocal8Bit(std::strerror(errno))));

// The message naming the file: no file of ours is that large, and anything else is no file at all.
QString expectedReason(Strange strange, const QString& path)
{
    // The texts are German because the program's messages are compared in German. contains() in
    // the callers needs the whole path inside the message.
    return strange == Strange::OverLarge ? path + u": Datei nicht kompatibel"_s
                                         : u"Die Datei %1 ist keine gewöhnliche Datei."_s.arg(path);
}

// A substring match, so a box may carry more text around the expected message.
bool anyBoxContains(const ScriptedUi& ui, const QString& text)
{
    return std::any_of(ui.boxes.begin(), ui.boxes.end(),
                       [&](const ScriptedUi::Box& box) { return box.text.contains(text); });
}

// The definitions test also uses this job cap.
constexpr qint64 jobLimit = 16 * 1024 * 1024;
constexpr qint64 hiveLimit = 64 * 1024 * 1024;
constexpr qint64 languageLimit = 4 * 1024 * 1024;
} // namespace

class TestStrangeFiles : public QObject {
    Q_OBJECT

private slots:
    void jobFileIsRefusedWithItsName_data() { addStrangeRows(); }
    void jobFileIsRefusedWithItsName();
    void definitionsFileIsRefusedWithItsName_data() { addStrangeRows(); }
    void definitionsFileIsRefusedWithItsName();
    void olderDefinitionsFileIsTakenOverOnlyWhenItIsAFile();
    void settingsHiveGivesTheDefaults_data() { addStrangeRows(); }
    void settingsHiveGivesTheDefaults();
    void languageFileGivesTheGermanTexts_data() { addStrangeRows(); }
    void languageFileGivesTheGermanTexts();
    void languageSettingNamesOnlyAFileOfTheLanguageFolder_data();
    void languageSettingNamesOnlyAFileOfTheLanguageFolder();
    void startingAFifoAsJobEndsWithTheMessage();
};

void TestStrangeFiles::jobFileIsRefusedWithItsName()
{
    QFETCH(Strange, strange);
    TestEnv env;
    const QString job = env.path(u"Auftrag.qvb"_s);
    MAKE_STRANGE(strange, job, jobLimit);

    // The load must fail on every row, the over-large file included.
    QVERIFY(!loadBackupSet(*env.ctx, job, false, false, {}));
    QVERIFY(anyBoxContains(env.ui, expectedReason(strange, job)));
    QVERIFY(env.ctx->job.table); // a new job took its place
}

void TestStrangeFiles::definitionsFileIsRefusedWithItsName()
{
    QFETCH(Strange, strange);
    TestEnv env;
    // Set before loading so that loadRecordset reads the strange path and not the located one.
    env.ctx->autoBackupFile = env.path(u"atb3.dta"_s);
    MAKE_STRANGE(strange, env.ctx->autoBackupFile, jobLimit);

    QVERIFY(!loadRecordset(*env.ctx));
    QVERIFY(anyBoxContains(env.ui, expectedReason(strange, env.ctx->autoBackupFile)));
}

void TestStrangeFiles::olderDefinitionsFileIsTakenOverOnlyWhenItIsAFile()
{
    TestEnv env;
    const QString older = env.path(u"data/Quarvel Software/atb.dta"_s);
    QDir().mkpath(env.path(u"data/Quarvel Software"_s));
    // No skip here: a FIFO can always be made, so failure is a real error.
    QVERIFY(::mkfifo(QFile::encodeName(older).constData(), 0600) == 0);

    // With only a FIFO at the older name, the newer file in the same folder is chosen.
    locateAutoBackupFile(*env.ctx);
    QCOMPARE(env.ctx->autoBackupFile, env.path(u"data/Quarvel Software/atb3.dta"_s));
    // Not created, so nothing was copied over from the FIFO, and the FIFO itself stays in place.
    QVERIFY(!QFileInfo::exists(env.ctx->autoBackupFile));
    QVERIFY(QFileInfo::exists(older));
}

void TestStrangeFiles::settingsHiveGivesTheDefaults()
{
    QFETCH(Strange, strange);
    TestEnv env;
    const QString hive = env.path(u"settings/user.reg"_s);
    // makeStrange needs the folder to exist already.
    QDir().mkpath(env.path(u"settings"_s));
    MAKE_STRANGE(strange, hive, hiveLimit);

    Registry registry(RegistryFiles{hive, env.path(u"settings/machine.reg"_s), {}});
    // The strange user hive yields nothing, so both reads return the defaults passed in.
    QCOMPARE(registry.textValue(RegRoot::CurrentUser, RegKeys::App, u"Sprache"_s, u"vorgegeben"_s), u"vorgegeben"_s);
    QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"Zahl"_s, 7), 7);
}

void TestStrangeFiles::languageFileGivesTheGermanTexts()
{
    QFETCH(Strange, strange);
    TestEnv env;
    env.writeFile(u"lang/origin.txt"_s, "Deutsch\nZiel\n");
    // The lang folder exists here because origin.txt was written into it above.
    MAKE_STRANGE(strange, env.path(u"lang/xx.txt"_s), languageLimit);

    Translator translator(env.path(u"lang/"_s));
    translator.setLanguage(u"xx.txt"_s);
    // With no usable language file, "Ziel" stays untranslated.
    QCOMPARE(translator.translate(u"Ziel"_s), u"Ziel"_s);
    const QList<LanguageEntry> menu = translator.languageMenuEntries();
    // The menu is still built after the bad file is met.
    QVERIFY(!menu.isEmpty());
}

void TestStrangeFiles::languageSettingNamesOnlyAFileOfTheLanguageFolder_data()
{
    // "language" is what translator.language() must report afterwards; rejected settings end at
    // en.txt, and an empty setting leaves the language empty (German).
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("language");
    QTest::addRow("a path out of the folder") << u"../../etc/passwd"_s << u"en.txt"_s;
    QTest::addRow("a device") << u"/dev/zero"_s << u"en.txt"_s;
    // Enough ".." steps to reach the root whatever the depth of the temporary folder.
    QTest::addRow("a device reached upwards") << u"../../../../../../../../../../../../dev/zero"_s << u"en.txt"_s;
    QTest::addRow("a file the folder lacks") << u"fr.txt"_s << u"en.txt"_s;
    // The trailing line break means the name is not exactly xx.txt.
    QTest::addRow("a name with a line break") << u"xx.txt\n"_s << u"en.txt"_s;
    // zero.txt is made by the test below as a link to /dev/zero, so it lies in the folder by name
    // but is no regular file.
    QTest::addRow("a link to a device in the folder") << u"zero.txt"_s << u"en.txt"_s;
    QTest::addRow("a language of the folder") << u"xx.txt"_s << u"xx.txt"_s;
    QTest::addRow("German") << QString() << QString();
}

void TestStrangeFiles::languageSettingNamesOnlyAFileOfTheLanguageFolder()
{
    QFETCH(QString, setting);
    QFETCH(QString, language);
    TestEnv env;
    env.writeFile(u"lang/origin.txt"_s, "Deutsch\nZiel\n");
    env.writeFile(u"lang/en.txt"_s, "English\nDestination\n");
    env.writeFile(u"lang/xx.txt"_s, "Testsprache\nTarget\n");
    QVERIFY(::symlink("/dev/zero", QFile::encodeName(env.path(u"lang/zero.txt"_s)).constData()) == 0);
    env.ctx->registry.setTextValue(RegRoot::CurrentUser, RegKeys::App, u"Sprache"_s, setting);

    Translator translator(env.path(u"lang/"_s));
    // The folder has no fr.txt, so the locale cannot supply the language.
    loadLanguageSetting(env.ctx->registry, translator, QLocale(u"fr_FR"_s));
    QCOMPARE(translator.language(), language);
    // Empty means German, so the text stays as is; otherwise the first translated line of en.txt
    // or xx.txt is expected.
    QCOMPARE(translator.translate(u"Ziel"_s), language.isEmpty()        ? u"Ziel"_s
                                              : language == u"en.txt"_s ? u"Destination"_s
                                                                        : u"Target"_s);
}

void TestStrangeFiles::startingAFifoAsJobEndsWithTheMessage()
{
    TestEnv env;
    const QString job = env.path(u"Auftrag.qvb"_s);
    QVERIFY(::mkfifo(QFile::encodeName(job).constData(), 0600) == 0);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The German locale makes the message match expectedReason; removing the display variables
    // keeps the run on the console.
    environment.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), {u"/start"_s, job, u"--console"_s});
    // Closing stdin gives the program end of file if it reads its input.
    process.closeWriteChannel();
    // Before the fix the program waited for a writer on the FIFO for ever; the wait is bounded so that the test
    // ends either way.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waiting after kill reaps the child so no process outlives the test.
        process.waitForFinished();
        QFAIL("the program still waits on the FIFO");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Exit code 1 is how the program reports the refused job.
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // On failure the whole stderr is printed.
    QVERIFY2(err.contains(expectedReason(Strange::Fifo, job)), qPrintable(err));
}

// The test runs with a core application only; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStrangeFiles)
#include "tst_strangefiles.moc"
