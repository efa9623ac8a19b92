/*
 * Tests resetSettings with both answers to its confirmation box. The same values are written under
 * CurrentUser and LocalMachine while the settings root is LocalMachine. A queued answer is handed
 * to the test UI. Only after OK are the user's QuickMode and "Ohne Unterbruch" values, the user's
 * Forms and HidingMessages keys and the user's recent files cleared. LogfilePath and every machine
 * value stay with either answer.
 */
#include "TestEnv.h"
#include "engine/SettingsReset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSettingsReset : public QObject {
    Q_OBJECT

private slots:
    void resetsBehaviourOfTheUserOnlyAfterOk_data();
    void resetsBehaviourOfTheUserOnlyAfterOk();
};

void TestSettingsReset::resetsBehaviourOfTheUserOnlyAfterOk_data()
{
    QTest::addColumn<int>("answer");
    QTest::addRow("OK") << vb::OK;
    QTest::addRow("Cancel") << vb::Cancel;
}

void TestSettingsReset::resetsBehaviourOfTheUserOnlyAfterOk()
{
    QFETCH(int, answer);
    TestEnv env;
    Registry& reg = env.ctx->registry;
    reg.setSettingsRoot(RegRoot::LocalMachine); // service mode: the reset still clears the user's values
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
        reg.setDwordValue(root, RegKeys::Settings, u"QuickMode"_s, 1);
        reg.setDwordValue(root, RegKeys::Settings, u"Ohne Unterbruch"_s, 0);
        reg.setTextValue(root, RegKeys::Settings, u"LogfilePath"_s, u"/logs"_s);
        reg.setTextValue(root, RegKeys::RecentFiles, u"1"_s, u"/a.qvb"_s);
    }
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::Forms, u"frmMain.x"_s, 5);
    reg.setDwordValue(RegRoot::CurrentUser, RegKeys::HidingMessages, u"drivenamechange"_s, 1);
    // The queued value is what the single message box returns to resetSettings.
    env.ui.queueAnswer(answer);

    // The result must be true only for OK, and exactly one OKCancel box with an exclamation icon
    // and the shown title must have appeared.
    const bool reset = resetSettings(*env.ctx);

    QCOMPARE(reset, answer == vb::OK);
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].buttons, vb::OKCancel | vb::Exclamation);
    QCOMPARE(env.ui.boxes[0].title, u"Warnung!"_s);
    // A default of -1 tells a cleared value apart from the stored 1 or 0.
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"QuickMode"_s, -1), reset ? -1 : 1);
    QCOMPARE(reg.dwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"Ohne Unterbruch"_s, -1), reset ? -1 : 0);
    QCOMPARE(reg.keyExists(RegRoot::CurrentUser, RegKeys::Forms), !reset);
    QCOMPARE(reg.keyExists(RegRoot::CurrentUser, RegKeys::HidingMessages), !reset);
    QCOMPARE(reg.textValue(RegRoot::CurrentUser, RegKeys::RecentFiles, u"1"_s), reset ? QString() : u"/a.qvb"_s);
    // The user's LogfilePath survives even a confirmed reset.
    QCOMPARE(reg.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"LogfilePath"_s), u"/logs"_s);
    // The machine copies of the settings and recent files are never touched, whatever the answer.
    QCOMPARE(reg.dwordValue(RegRoot::LocalMachine, RegKeys::Settings, u"QuickMode"_s), 1);
    QCOMPARE(reg.textValue(RegRoot::LocalMachine, RegKeys::RecentFiles, u"1"_s), u"/a.qvb"_s);
}

QTEST_GUILESS_MAIN(TestSettingsReset)
#include "tst_settingsreset.moc"
