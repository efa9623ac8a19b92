// The restore wizard driven through its real pages over backups made by the real run.
#include "ForwardingUi.h"
#include "ModalDriver.h"
#include "RunFixture.h"
#include "platform/AppFolders.h"
#include "platform/SessionControl.h"
#include "restore/ui/RestoreWizard.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace runfixture;

namespace {
const QDateTime T1(QDate(2024, 1, 10), QTime(10, 0, 0));
const QDateTime T2(QDate(2024, 2, 10), QTime(10, 0, 0));
const QString ExistsQuestion = u"Mindestens eine Datei existiert bereits im Ziel-Verzeichnis. Möchten Sie die "
                               u"bereits existierenden Dateien überschreiben?"_s;

template <typename Widget> Widget* control(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<Widget*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

void next(RestoreWizard& wizard)
{
    control<QPushButton>(wizard, u"cmdWeiter"_s)->click();
}

// From the first page to the tree of location.
void openTree(RestoreWizard& wizard, const QString& location)
{
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Location);
    control<QLineEdit>(wizard, u"txtPfad"_s)->setText(location);
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Files);
}

// The tree item of a "/"-separated path, its folders opened on the way.
QTreeWidgetItem* treeItem(RestoreWizard& wizard, const QString& path)
{
    auto* tree = control<QTreeWidget>(wizard, u"tvwFiles"_s);
    QTreeWidgetItem* found = nullptr;
    for (const QString& part : path.split(u'/')) {
        if (found)
            found->setExpanded(true);
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* match = nullptr;
        for (int n = 0; n < count && !match; ++n) {
            QTreeWidgetItem* item = found ? found->child(n) : tree->topLevelItem(n);
            if (item->text(0) == part)
                match = item;
        }
        if (!match)
            qFatal("no tree item %s", qPrintable(path));
        found = match;
    }
    return found;
}

void tick(RestoreWizard& wizard, const QString& path)
{
    treeItem(wizard, path)->setCheckState(0, Qt::Checked);
}

// From the tree through the date page (a date when given) to the restore into target and the end page.
void restoreInto(RestoreWizard& wizard, const QString& target, const std::optional<QDateTime>& date = std::nullopt)
{
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Options);
    if (date) {
        control<QCheckBox>(wizard, u"chkDatum"_s)->setChecked(true);
        control<QDateEdit>(wizard, u"dtpDatum"_s)->setDate(date->date());
        control<QTimeEdit>(wizard, u"dtpZeit"_s)->setTime(date->time());
    }
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Target);
    control<QRadioButton>(wizard, u"optZiel"_s)->setChecked(true);
    auto* folder = control<QLineEdit>(wizard, u"txtZiel"_s);
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled()); // no folder yet
    folder->setText(target);
    next(wizard);
}

QString statusText(RestoreWizard& wizard)
{
    return control<QPlainTextEdit>(wizard, u"txtStatus"_s)->toPlainText();
}

// A UI port that presses the wizard's cancel button while the n-th copy is being restored.
class CancellingUi final : public ForwardingUi {
public:
    CancellingUi(ScriptedUi& inner, int cancelAtFile) : ForwardingUi(inner), m_cancelAt(cancelAtFile) {}
    RestoreWizard* wizard = nullptr;

    void setFileText(const QString& text) override
    {
        ForwardingUi::setFileText(text);
        if (++m_files == m_cancelAt && wizard)
            control<QPushButton>(*wizard, u"cmdAbbrechen"_s)->click();
    }

private:
    int m_cancelAt;
    int m_files = 0;
};

class NoSession final : public SessionControl {
public:
    bool powerOff() override { return false; }
    bool logOff() override { return false; }
};
} // namespace

class TestRestoreWizard : public QObject {
    Q_OBJECT

private slots:
    void tickedNodesComeBackIntoTheFolder();
    void dateRestoreGivesTheOlderVersion();
    void contentSearchHitIsRestored();
    void noForAllKeepsEveryExistingFile();
    void cancelStopsBeforeTheNextFile();
    void menuAndEasyModeOpenTheWizard();
};

void TestRestoreWizard::tickedNodesComeBackIntoTheFolder()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    tick(wizard, u"Docs/b.txt"_s); // a file in an opened folder that is not ticked: no folder above it
    tick(wizard, u"Docs/Deep"_s);  // a folder never opened: restored whole under its own name
    const QString target = f.env.path(u"neu/ziel"_s);
    f.env.ui.queueAnswer(vb::Yes); // "Das Verzeichnis existiert nicht. Soll es erstellt werden?"
    restoreInto(wizard, target);

    QCOMPARE(wizard.page(), RestoreWizard::Page::Done);
    QCOMPARE(statusText(wizard), QString());
    QCOMPARE(filesBelow(target), (QStringList{u"Deep/c.dat"_s, u"b.txt"_s}));
    QCOMPARE(TestEnv::readFile(target + u"/b.txt"_s), TestEnv::readFile(f.src + u"Docs/b.txt"_s));
    QCOMPARE(TestEnv::readFile(target + u"/Deep/c.dat"_s), TestEnv::readFile(f.src + u"Docs/Deep/c.dat"_s));
    next(wizard); // "Schliessen"
    QVERIFY(!wizard.isVisible());
}

void TestRestoreWizard::dateRestoreGivesTheOlderVersion()
{
    Fixture f;
    const QString source = f.env.path(u"v/"_s);
    f.addItem(source, f.dst, true, true);
    setModified(f.env.writeFile(u"v/a.txt"_s, "v1"), T1);
    QCOMPARE(f.run(), 0);
    setModified(f.env.writeFile(u"v/a.txt"_s, "v2"), T2);
    QCOMPARE(f.run(), 0);

    for (const auto& [date, expected] : {std::pair{std::optional(QDateTime(QDate(2024, 1, 20), QTime(0, 0))), "v1"},
                                         std::pair{std::optional<QDateTime>(), "v2"}}) {
        RestoreWizard wizard(f.ctx(), {});
        wizard.show();
        openTree(wizard, f.dst + u"ROOT$"_s + source);
        tick(wizard, u"a.txt"_s);
        const QString target = f.env.path(date ? u"alt"_s : u"neu"_s);
        QDir().mkpath(target);
        restoreInto(wizard, target, date);
        QCOMPARE(statusText(wizard), QString());
        QCOMPARE(filesBelow(target), QStringList{u"a.txt"_s});
        QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), QByteArray(expected));
    }
}

void TestRestoreWizard::contentSearchHitIsRestored()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    onNextModal(u"frmSuchen"_s, [](QDialog* dialog) {
        control<QLineEdit>(*dialog, u"txtSuchen"_s)->setText(u"HARLIE"_s); // only in c.dat's content
        control<QCheckBox>(*dialog, u"chkInhalt"_s)->setChecked(true);
        control<QPushButton>(*dialog, u"cmdOK"_s)->click();
    });
    control<QPushButton>(wizard, u"cmdSuchen"_s)->click();
    auto* tree = control<QTreeWidget>(wizard, u"tvwFiles"_s);
    QCOMPARE(tree->topLevelItemCount(), 1);
    tick(wizard, u"c.dat"_s);
    const QString target = f.env.path(u"ziel"_s);
    QDir().mkpath(target);
    restoreInto(wizard, target);

    QCOMPARE(filesBelow(target), QStringList{u"c.dat"_s});
    QCOMPARE(TestEnv::readFile(target + u"/c.dat"_s), TestEnv::readFile(f.src + u"Docs/Deep/c.dat"_s));
}

void TestRestoreWizard::noForAllKeepsEveryExistingFile()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString target = f.env.path(u"ziel"_s);
    f.env.writeFile(u"ziel/a.txt"_s, "meins");
    f.env.writeFile(u"ziel/Docs/b.txt"_s, "auch meins");

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    control<QCheckBox>(wizard, u"chkAlle"_s)->click();
    f.env.ui.queueAnswer(vb::No); // asked once, for the first existing file
    restoreInto(wizard, target);

    int asked = 0;
    for (const ScriptedUi::Box& box : f.env.ui.boxes)
        asked += box.text == ExistsQuestion;
    QCOMPARE(asked, 1);
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), QByteArray("meins"));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/b.txt"_s), QByteArray("auch meins"));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/Deep/c.dat"_s), QByteArray("Charlie..")); // no conflict there
    QCOMPARE(filesBelow(target), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
}

void TestRestoreWizard::cancelStopsBeforeTheNextFile()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString target = f.env.path(u"ziel"_s);
    QDir().mkpath(target);

    CancellingUi ui(f.env.ui, 2);
    AppContext ctx(ui, f.env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    RestoreWizard wizard(ctx, {});
    ui.wizard = &wizard;
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    control<QCheckBox>(wizard, u"chkAlle"_s)->click();
    f.env.ui.queueAnswer(vb::Yes); // "Möchten Sie den Vorgang wirklich abbrechen?"
    restoreInto(wizard, target);

    // The first copy (the deepest folder comes first) is back; nothing of the second, no part file.
    QCOMPARE(filesBelow(target), QStringList{u"Docs/Deep/c.dat"_s});
    QVERIFY(!wizard.isVisible()); // the run closed the wizard once it had stopped
}

void TestRestoreWizard::menuAndEasyModeOpenTheWizard()
{
    Fixture f;
    BackupRun run(f.ctx(), f.printer, f.mailer);
    NoSession session;
    MainWindow main(f.ctx(), run, session);
    main.show();
    main.showEasyMode();
    QVERIFY(main.easyModeWindow());
    const std::vector<std::function<void()>> openers = {
        [&] { control<QAction>(main, u"mnuRestore"_s)->trigger(); },
        [&] { control<QPushButton>(*main.easyModeWindow(), u"cmdRestore"_s)->click(); },
    };
    for (const auto& open : openers) {
        QString title;
        onNextModal(u"frmAssistentRestore"_s, [&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        open();
        QCOMPARE(title, u"Wiederherstellungs-Assistent"_s);
    }
}

QTEST_MAIN(TestRestoreWizard)
#include "tst_restorewizard.moc"
