/*
 * Checks the settings table against the help pages and against what is really stored. Every value
 * name a help page shows in <code> or in double quotes must match a SettingTable entry, ignoring
 * case. A reset must clear the listed program-rooted values to their defaults. Each entry must
 * round-trip through Settings under its exact name, type and root. Values are written and read two
 * ways: raw through Registry, chosen by the entry's RegType, or through Settings, chosen by which
 * of NumberSetting, TextSetting or BinarySetting finds the setting. Comparing the two ways is what
 * the tests rest on.
 */
#include "TestEnv.h"
#include "store/Setting.h"
#include "engine/SettingsReset.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The words a help page shows as a value name: single words in <code> or in double quotes. Capitals only
// (placeholders such as NAME) and words the help shows as commands or path keywords are no setting names.
QStringList namedSettings(const QString& html)
{
    // These are lowercase words that pass the word pattern but that the help uses for commands or
    // path keywords. They are matched exactly, with case.
    static const QStringList notSettings = {u"cron"_s, u"freeup"_s};
    static const QRegularExpression code(u"<code>([^<]*)</code>"_s);
    static const QRegularExpression quoted(u"\"([^\"]*)\""_s);
    static const QRegularExpression tag(u"<[^>]*>"_s);
    // The pattern needs a letter and then at least one more letter or digit. So "/mnt/nas", "bit
    // by bit" and single characters never count as names.
    static const QRegularExpression word(u"^[A-Za-z][A-Za-z0-9]+$"_s);
    // Tags are removed only for the quoted search, and only after that is &quot; turned into a
    // quote. The <code> search runs on the raw HTML, because removing the tags would erase the
    // very markers it looks for.
    const QString text = QString(html).remove(tag).replace(u"&quot;"_s, u"\""_s);
    QStringList names;
    // All <code> matches come first, then all quoted matches, each in page order. A word found
    // both ways is listed twice, which only repeats its inTable check.
    for (const auto& [pattern, source] : {std::pair{&code, &html}, std::pair{&quoted, &text}}) {
        for (const QRegularExpressionMatch& match : pattern->globalMatch(*source)) {
            const QString name = match.captured(1);
            // name != name.toUpper() drops all-capital placeholders such as NAME. The
            // leading-letter rule already keeps out pure numbers.
            if (word.match(name).hasMatch() && name != name.toUpper() && !notSettings.contains(name))
                names << name;
        }
    }
    return names;
}

// The whole name is compared, ignoring case. So "Lastpath" matches in any spelling, but a prefix
// such as "LockWaitSecond" does not.
bool inTable(const QString& name)
{
    return std::any_of(std::begin(SettingTable), std::end(SettingTable),
                       [&](const SettingEntry& entry) { return entry.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Where a setting is stored while the program's settings live under programRoot.
RegRoot storedRoot(const SettingEntry& entry, RegRoot programRoot)
{
    // User and Machine entries have a fixed hive. Program entries follow programRoot, which the
    // tests set to the settings root in use, for example LocalMachine in service mode.
    return entry.root == SettingRoot::User      ? RegRoot::CurrentUser
           : entry.root == SettingRoot::Machine ? RegRoot::LocalMachine
                                                : programRoot;
}

// A value other than the default, as text: the number default + 7, else "anders".
QString otherValue(const SettingEntry& entry)
{
    // For a Dword with default 1 this gives "8", which always differs from the default. Every
    // other type gets "anders", which a binary entry stores as its Latin-1 bytes.
    return entry.type == RegType::Dword ? QString::number(entry.number + 7) : u"anders"_s;
}

// This bypasses Settings and writes under entry.name in entry.key at the given root. Text that is
// no number becomes 0 for a Dword. Any type other than Dword or Sz is written as binary.
void writeRaw(Registry& registry, RegRoot root, const SettingEntry& entry, const QString& value)
{
    const QString name = entry.name.toString();
    if (entry.type == RegType::Dword)
        registry.setDwordValue(root, *entry.key, name, value.toInt());
    else if (entry.type == RegType::Sz)
        registry.setTextValue(root, *entry.key, name, value);
    else
        registry.setBinaryValue(root, *entry.key, name, value.toLatin1());
}

// This mirrors writeRaw. A Dword that is absent reads as -1, the fallback passed to dwordValue.
QString readRaw(Registry& registry, RegRoot root, const SettingEntry& entry)
{
    const QString name = entry.name.toString();
    if (entry.type == RegType::Dword)
        return QString::number(registry.dwordValue(root, *entry.key, name, -1));
    if (entry.type == RegType::Sz)
        return registry.textValue(root, *entry.key, name);
    return QString::fromLatin1(registry.binaryValue(root, *entry.key, name));
}

// The setting is tried as a number, then as text. Anything else is taken to be binary, and
// BinarySetting::find is dereferenced unchecked, so each Setting must be one of the three kinds.
void writeThroughSettings(Settings& settings, Setting setting, const QString& value)
{
    if (const auto number = NumberSetting::find(setting))
        settings.setNumber(*number, value.toInt());
    else if (const auto text = TextSetting::find(setting))
        settings.setText(*text, value);
    else
        settings.setBytes(*BinarySetting::find(setting), value.toLatin1());
}

// This mirrors writeThroughSettings, so comparing its text with otherValue works for all three
// kinds.
QString readThroughSettings(const Settings& settings, Setting setting)
{
    if (const auto number = NumberSetting::find(setting))
        return QString::number(settings.number(*number));
    if (const auto text = TextSetting::find(setting))
        return settings.text(*text);
    return QString::fromLatin1(settings.bytes(*BinarySetting::find(setting)));
}
} // namespace

class TestSettingsTable : public QObject {
    Q_OBJECT

private slots:
    void helpPagesNameOnlySettingsOfTheTable_data();
    void helpPagesNameOnlySettingsOfTheTable();
    void helpNamesAreFoundInCodeAndQuotes();
    void resetClearsTheBehaviourSettingsToTheirDefaults();
    void valuesRoundTripByTheirStoredNames_data();
    void valuesRoundTripByTheirStoredNames();
};

// There is one row per .htm or .html file in the source help folder. The QVERIFY2 fails when the
// folder yields no page, so the test cannot pass on nothing.
void TestSettingsTable::helpPagesNameOnlySettingsOfTheTable_data()
{
    QTest::addColumn<QString>("page");
    const QDir help(QStringLiteral(QV_SOURCE_DIR) + u"/help"_s);
    const QStringList pages = help.entryList({u"*.htm"_s, u"*.html"_s}, QDir::Files);
    QVERIFY2(!pages.isEmpty(), qPrintable(help.path()));
    for (const QString& page : pages)
        QTest::newRow(qPrintable(page)) << help.filePath(page);
}

void TestSettingsTable::helpPagesNameOnlySettingsOfTheTable()
{
    QFETCH(QString, page);
    // Every name the page shows must be a table entry. The failure message quotes the offending
    // word.
    for (const QString& name : namedSettings(QString::fromUtf8(TestEnv::readFile(page))))
        QVERIFY2(inTable(name), qPrintable(u"the help names \"%1\", which is no setting of the table"_s.arg(name)));
}

void TestSettingsTable::helpNamesAreFoundInCodeAndQuotes()
{
    // This one page exercises each filter: &quot; decoding, raw quotes, a word from notSettings,
    // an all-capital placeholder, a path with slashes and a quoted phrase with blanks.
    const QString page = u"<p>Wait <code>LockWaitSeconds</code> seconds; &quot;easymode&quot; and \"Lastpath\" too, "
                         u"not <code>cron</code>, <code>NAME</code>, <code>/mnt/nas</code> or \"bit by bit\".</p>"_s;
    // Order matters: the <code> match comes first, then the quoted ones in page order.
    QCOMPARE(namedSettings(page), (QStringList{u"LockWaitSeconds"_s, u"easymode"_s, u"Lastpath"_s}));
    QVERIFY(inTable(u"Lastpath"_s));
    QVERIFY(!inTable(u"LockWaitSecond"_s));
}

void TestSettingsTable::resetClearsTheBehaviourSettingsToTheirDefaults()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    // The values are seeded under CurrentUser while the settings root is LocalMachine. This shows
    // that the reset reaches the user's hive even then.
    registry.setSettingsRoot(RegRoot::LocalMachine); // service mode: the reset still clears the user's values
    for (const SettingEntry& entry : SettingTable) {
        // Only Program-rooted entries are seeded. User and Machine entries are left alone.
        if (entry.root == SettingRoot::Program)
            writeRaw(registry, RegRoot::CurrentUser, entry, otherValue(entry));
    }
    // resetSettings asks before it clears, and the queued OK lets it go ahead.
    env.ui.queueAnswer(vb::OK);

    QVERIFY(resetSettings(*env.ctx));

    env.restartContext(); // what the file holds now
    // These are the values the reset must delete. Any Program entry not listed here must still
    // hold its seeded value.
    const QStringList cleared = {u"ShowMsgWindowOnlyAtWorseMessages"_s,
                                 u"Ohne Unterbruch"_s,
                                 u"QuickMode"_s,
                                 u"Width"_s,
                                 u"WindowState"_s,
                                 u"Height"_s,
                                 u"EjectDriveTape"_s,
                                 u"EjectDriveCD"_s,
                                 u"TapeHWCompression"_s,
                                 u"drivenamechange"_s}; // with every hidden message
    Registry& reread = env.ctx->registry;
    for (const SettingEntry& entry : SettingTable) {
        if (entry.root != SettingRoot::Program)
            continue;
        const QString name = entry.name.toString();
        // A value counts as stored when it is present in CurrentUser with any type.
        const bool stored = reread.valueType(RegRoot::CurrentUser, *entry.key, name) != RegType::None;
        // Each name must be either still stored or in cleared, never both and never neither.
        QVERIFY2(stored != cleared.contains(name), qPrintable(name));
        // A value that survived reads back as its seeded text. A cleared one reads as the text of
        // entry.number, the table's numeric default.
        QCOMPARE(readThroughSettings(env.ctx->settings, entry.setting),
                 stored ? otherValue(entry) : QString::number(entry.number));
    }
    // The defaults the options dialogs show after a reset.
    QCOMPARE(env.ctx->settings.number(Setting::NoInterruption), 1);
    QCOMPARE(env.ctx->settings.number(Setting::EjectDisc), 1);
    QCOMPARE(env.ctx->settings.number(Setting::MainWindowWidth), 9915);
}

void TestSettingsTable::valuesRoundTripByTheirStoredNames_data()
{
    QTest::addColumn<int>("setting");
    // The enum travels as an int in the row data and is cast back in the test.
    for (const SettingEntry& entry : SettingTable)
        QTest::newRow(qPrintable(entry.name.toString())) << int(entry.setting);
}

void TestSettingsTable::valuesRoundTripByTheirStoredNames()
{
    QFETCH(int, setting);
    const SettingEntry& entry = settingEntry(Setting(setting));
    const QString name = entry.name.toString();
    TestEnv env;
    // In service mode Program entries land in LocalMachine, and storedRoot is asked for that same
    // root. otherRoot is the opposite hive, which must stay empty.
    env.ctx->registry.setSettingsRoot(RegRoot::LocalMachine); // service mode: program settings are machine-wide
    const RegRoot root = storedRoot(entry, RegRoot::LocalMachine);
    const RegRoot otherRoot = root == RegRoot::LocalMachine ? RegRoot::CurrentUser : RegRoot::LocalMachine;
    // builtText, when present, computes the default for a text entry. Without it the expected
    // default is the empty string. A Dword's default is entry.number.
    const QString builtDefault = entry.builtText ? entry.builtText() : QString();
    QCOMPARE(readThroughSettings(env.ctx->settings, entry.setting),
             entry.type == RegType::Dword ? QString::number(entry.number) : builtDefault);

    writeThroughSettings(env.ctx->settings, entry.setting, otherValue(entry));
    // Restarting makes the checks below read what was persisted, not what is held in memory.
    env.restartContext();
    Registry& registry = env.ctx->registry;
    // QStringList::contains compares with case here, so a value stored under another spelling
    // fails.
    QVERIFY(registry.valueNames(root, *entry.key).contains(name)); // stored with exactly this spelling
    QCOMPARE(registry.valueType(root, *entry.key, name), entry.type);
    QCOMPARE(readRaw(registry, root, entry), otherValue(entry));
    // Nothing with this name may leak into the other hive.
    QCOMPARE(registry.valueType(otherRoot, *entry.key, name), RegType::None);

    // A value written under the stored name (by another version of the program) is what the setting reads.
    writeRaw(registry, root, entry, entry.type == RegType::Dword ? u"-3"_s : u"fremd"_s);
    // The context that restartContext built is set to the service-mode root again before reading
    // through Settings, so the read looks in the same hive writeRaw used.
    registry.setSettingsRoot(RegRoot::LocalMachine);
    QCOMPARE(readThroughSettings(env.ctx->settings, entry.setting),
             entry.type == RegType::Dword ? u"-3"_s : u"fremd"_s);
}

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"
