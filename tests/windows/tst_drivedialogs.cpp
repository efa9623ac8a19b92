// The medium dialogs driven through their widgets: the label question after a destination was chosen in the item
// editor, and the full-disk dialog.
#include "FakeMedia.h"
#include "ModalDriver.h"
#include "engine/ui/DriveFullDialog.h"
#include "engine/ui/DriveLabelQuestionDialog.h"
#include "store/Recordset.h"
#include "store/Setting.h"
#include "util/ui/TextBoxFocusRule.h"
#include "windows/ui/ItemEditorDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The control is searched anywhere below form by type and object name. A missing one ends the
// whole run with qFatal rather than returning null, so a renamed control gives a clear message
// instead of a crash on a later line.
template <typename T> T* control(QWidget* form, const QString& name)
{
    T* found = form->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void click(QWidget* form, const QString& button)
{
    // The lookup goes through control, so the button must exist and must be a QPushButton.
    QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
}

// Closes the label question should it come, counting it: a question that must not come then fails the test
// instead of blocking it.
class UnwantedQuestion {
public:
    // While the object lives, it checks the active modal widget every 10 ms. A label question
    // found there is counted and rejected, so an exec() waiting for input returns and the test can
    // go on.
    UnwantedQuestion()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->objectName() == u"driveLabelQuestionDialog"_s) {
                ++shown;
                dialog->reject();
            }
        });
        m_timer.start(10);
    }
    // The number of label questions closed so far; the tests expect it to stay 0.
    int shown = 0;

private:
    // The timer is a member, so watching stops when the object leaves the test's scope.
    QTimer m_timer;
};
} // namespace

class TestDriveDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeMedia> m_media;

    // The destination the item editor shows after folder was chosen with its folder button.
    QString chooseDestination(const QString& folder, const std::function<void(QDialog*)>& question = {})
    {
        // The editor lives only in this call, so its destination is read at the end, before it is
        // destroyed.
        ItemEditorDialog editor(*m_env->ctx);
        editor.show();
        // Both handlers are set up before the click, since the click opens the folder dialog and
        // then the label question modally and does not return until they close.
        onNextModal(u"dlgChooseFolder"_s, [folder](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(folder);
            dialog->accept();
        });
        // With no handler, nothing answers the label question. The tests that leave it out either
        // expect none or watch for it with UnwantedQuestion.
        if (question)
            onNextModal(u"driveLabelQuestionDialog"_s, question);
        QTest::mouseClick(control<QToolButton>(&editor, u"cmdAddPath3"_s), Qt::LeftButton);
        return editor.destination();
    }

private slots:
    void init()
    {
        // Each test gets a fresh environment, job columns on its job table and FakeMedia built on
        // it. The stick's Backup folder is created so that the chosen folder exists.
        m_env = std::make_unique<TestEnv>();
        JobItems::appendJobColumns(*m_env->ctx->job.table);
        m_media = std::make_unique<FakeMedia>(*m_env);
        QDir().mkpath(m_env->path(u"stick/Backup"_s));
    }
    void cleanup()
    {
        // Reset in reverse order of construction, because FakeMedia was built from *m_env.
        m_media.reset();
        m_env.reset();
    }

    void aLabelledStickBecomesTheDestination()
    {
        // Device /dev/sdz1 starts out labelled ALT, and the question's box is expected to show
        // that label.
        m_media->writer->labels[u"/dev/sdz1"_s] = u"ALT"_s;
        const QString destination = chooseDestination(m_media->folder(u"stick"_s) + u"/Backup"_s, [](QDialog* d) {
            QCOMPARE(d->windowTitle(), u"Auf den Namen des Datenträgers achten?"_s);
            auto* box = control<QLineEdit>(d, u"txtDriveName"_s);
            QCOMPARE(box->text(), u"ALT"_s); // the medium's label now
            QCOMPARE(box->maxLength(), 11);  // vfat
            box->selectAll();
            QTest::keyClicks(box, u"Sicherung]X"_s); // "]" would end the label early: not taken
            QCOMPARE(box->text(), u"SicherungX"_s);
            click(d, u"cmdFinishWriting"_s);
        });
        // Exactly one label write is made, for the stick's device with the typed name. The
        // destination then names the medium by that label in brackets, followed by the folder
        // below it.
        QCOMPARE(m_media->writer->setCalls, (QList<std::pair<QString, QString>>{{u"/dev/sdz1"_s, u"SicherungX"_s}}));
        QCOMPARE(destination, u"[SicherungX]/Backup"_s);
        // A label that is taken raises no message box.
        QVERIFY(m_env->ui.boxes.isEmpty());
    }

    void blanksKeepTheQuestionOpenWithTheBoxInRed()
    {
        const QString folder = m_media->folder(u"stick"_s) + u"/Backup"_s;
        const QString destination = chooseDestination(folder, [this](QDialog* d) {
            auto* box = control<QLineEdit>(d, u"txtDriveName"_s);
            // A name made only of blanks counts as empty, so finishing must keep the dialog open
            // with one critical box. The box must also be marked and hold the focus.
            QTest::keyClicks(box, u"   "_s);
            click(d, u"cmdFinishWriting"_s);
            QVERIFY(d->isVisible());
            QCOMPARE(m_env->ui.boxes.size(), 1);
            QCOMPARE(m_env->ui.boxes[0].text, u"Bitte geben Sie einen Namen an!"_s);
            QCOMPARE(m_env->ui.boxes[0].buttons & vb::Critical, vb::Critical);
            QVERIFY(TextBoxFocusRule::isMarked(box));
            QCOMPARE(d->focusWidget(), box);
            QTest::keyClicks(box, u"A"_s); // typing gives the normal colour back
            QVERIFY(!TextBoxFocusRule::isMarked(box));
            click(d, u"cmdCancel"_s);
        });
        // Cancelling keeps the plain folder path as the destination and writes no label.
        QCOMPARE(destination, folder);
        QVERIFY(m_media->writer->setCalls.isEmpty());
    }

    void dontShowAgainIsStoredAndHonoured()
    {
        const QString folder = m_media->folder(u"stick"_s) + u"/Backup"_s;
        QCOMPARE(chooseDestination(folder,
                                   [](QDialog* d) {
                                       // The setting is stored even though the question is
                                       // cancelled.
                                       control<QCheckBox>(d, u"chkDontShowNoMore"_s)->setChecked(true);
                                       click(d, u"cmdCancel"_s);
                                   }),
                 folder);
        QVERIFY(m_env->ctx->settings.isOn(Setting::DriveNameChange));

        // The second choice has no handler, so a question that came anyway would be counted here
        // and closed instead of hanging the test.
        UnwantedQuestion unwanted;
        QCOMPARE(chooseDestination(folder), folder);
        QCOMPARE(unwanted.shown, 0);
    }

    void notAskedForMemoryOrNetworkFolders()
    {
        UnwantedQuestion unwanted;
        // FakeMedia's ram and share folders must never bring up the question, and each keeps its
        // own path as the destination.
        for (const QString& name : {u"ram"_s, u"share"_s}) {
            const QString folder = m_media->folder(name);
            QCOMPARE(chooseDestination(folder), folder);
        }
        QCOMPARE(unwanted.shown, 0);
    }

    void refusedLabelKeepsTheOldOne()
    {
        m_media->writer->labels[u"/dev/sdz1"_s] = u"ALT"_s;
        // The writer refuses the new label and gives a reason.
        m_media->writer->refusal = LabelRefusal::Refused;
        m_media->writer->reason = u"Not authorized to perform operation"_s;
        const QString destination = chooseDestination(m_media->folder(u"stick"_s) + u"/Backup"_s, [](QDialog* d) {
            auto* box = control<QLineEdit>(d, u"txtDriveName"_s);
            box->selectAll();
            QTest::keyClicks(box, u"NEU"_s);
            click(d, u"cmdFinishWriting"_s);
        });
        // One box reports the refusal with the writer's reason in it, and the destination keeps
        // the old label ALT.
        QCOMPARE(m_env->ui.boxes.size(), 1);
        QVERIFY2(m_env->ui.boxes[0].text.contains(u"Not authorized to perform operation"_s),
                 qPrintable(m_env->ui.boxes[0].text));
        QCOMPARE(destination, u"[ALT]/Backup"_s);
    }

    void driveFullAnswers_data()
    {
        QTest::addColumn<QString>("button"); // empty: the window is closed
        QTest::addColumn<int>("answer");
        // Each row names the button that ends the question and the answer expected from it.
        QTest::addRow("retry") << u"cmdRetry"_s << int(DriveFullAnswer::Retry);
        QTest::addRow("quit") << u"cmdQuit"_s << int(DriveFullAnswer::Stop);
        // The row with no button closes the window with reject, and closing counts as GoOn.
        QTest::addRow("closed") << QString() << int(DriveFullAnswer::GoOn);
    }
    void driveFullAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        // By its use below, the second field is the mount point that Free up space opens, and the
        // fourth is the text the message label must contain.
        const DriveFullQuestion question{u"/media/u/STICK/a.bin"_s, u"/media/u/STICK"_s, u"Datei:"_s,
                                         u"Der Datenträger /media/u/STICK ist voll."_s, u"Datenträger voll"_s};
        QStringList opened;
        // The opener records each folder it is asked to open and reports success, so the test can
        // check what cmdFreeUpSpace asked for.
        DriveFullDialog dialog(*m_env->ctx, question, [&opened](const QString& folder) {
            opened << folder;
            return true;
        });
        // The checks run inside the modal loop that exec starts below. Freeing space is pressed
        // first each time, and only then is the row's button pressed or the window closed.
        onNextModal(u"driveFullDialog"_s, [&](QDialog* d) {
            QCOMPARE(d->windowTitle(), u"Datenträger voll"_s);
            QVERIFY(control<QLabel>(d, u"lblMessage"_s)->text().contains(question.fullText));
            // Freeing space shows the full disk and leaves the question open.
            click(d, u"cmdFreeUpSpace"_s);
            QCOMPARE(opened, QStringList{question.mountPoint});
            QVERIFY(d->isVisible());
            if (button.isEmpty())
                d->reject();
            else
                click(d, button);
        });
        dialog.exec();
        // The answer is read after exec returns, and no message box may have come up.
        QCOMPARE(int(dialog.answer()), answer);
        QVERIFY(m_env->ui.boxes.isEmpty());
    }
};

QTEST_MAIN(TestDriveDialogs)
#include "tst_drivedialogs.moc"
