/*
 * Tests WidgetsUi's dialogs and forwarding: message boxes built from vb button, icon and modality
 * flags and the codes they return, translated captions, the Escape answers, the input box, the
 * bar-separated filter strings turned into Qt name filters, the save dialog's extension, and how
 * progress and run messages reach registered views. Each dialog test first hands onNextModal a
 * callback, then makes the blocking call. The callback receives the modal dialog, checks it and
 * closes it, so the call returns the answer under test.
 */
#include "ModalDriver.h"
#include "TestEnv.h"
#include "store/ui/WidgetsUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Compares the whole caption, access-key ampersand included, and returns nullptr when no button
// carries it; yesAndNoInEnglish relies on that null to fall back to rejecting the box.
QPushButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Records each call as a prefixed string in arrival order, so a test can see which view got which
// update and in what sequence; only status, file and progress are overridden.
class RecordingView final : public RunProgressView {
public:
    void setStatusText(const QString& text) override { texts << u"status:"_s + text; }
    void setFileText(const QString& text) override { texts << u"file:"_s + text; }
    void setProgress(ProgressBar bar, int percent) override
    {
        // The bar is written as its enum number: ProgressBar::Total at 50 percent is expected as
        // "bar1:50".
        texts << u"bar"_s + QString::number(int(bar)) + u':' + QString::number(percent);
    }
    QStringList texts;
};
} // namespace

class TestWidgetsUi : public QObject {
    Q_OBJECT

private slots:
    void messageBoxCodes_data();
    void messageBoxCodes();
    void yesAndNoInEnglish();
    void escapeAnswers_data();
    void escapeAnswers();
    void inputBox();
    void nameFilters_data();
    void nameFilters();
    void saveDialogAddsTheExtension();
    void progressAndMessagesAreForwarded();
};

void TestWidgetsUi::messageBoxCodes_data()
{
    QTest::addColumn<int>("buttons");
    // Captions are listed in sorted order because the test sorts the captions it finds before
    // comparing.
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");
    // Without a DefaultButton flag the expected default is the set's first button (OK, Yes,
    // Retry); DefaultButton3 makes Ignore, the third of Abort/Retry/Ignore, the default, and
    // DefaultButton2 makes No the default of Yes/No/Cancel.
    QTest::addRow("OK") << vb::OKOnly << QStringList{u"&OK"_s} << u"&OK"_s << int(QMessageBox::NoIcon) << u"&OK"_s
                        << vb::OK;
    QTest::addRow("OK/Cancel, information")
        << (vb::OKCancel | vb::Information) << QStringList{u"&Abbrechen"_s, u"&OK"_s} << u"&OK"_s
        << int(QMessageBox::Information) << u"&Abbrechen"_s << vb::Cancel;
    QTest::addRow("Abort/Retry/Ignore, critical, third default")
        << (vb::AbortRetryIgnore | vb::Critical | vb::DefaultButton3)
        << QStringList{u"&Beenden"_s, u"&Ignorieren"_s, u"&Wiederholen"_s} << u"&Ignorieren"_s
        << int(QMessageBox::Critical) << u"&Wiederholen"_s << vb::Retry;
    QTest::addRow("Yes/No/Cancel, question, second default")
        << (vb::YesNoCancel | vb::Question | vb::DefaultButton2) << QStringList{u"&Abbrechen"_s, u"&Ja"_s, u"&Nein"_s}
        << u"&Nein"_s << int(QMessageBox::Question) << u"&Ja"_s << vb::Yes;
    QTest::addRow("Yes/No, exclamation") << (vb::YesNo | vb::Exclamation) << QStringList{u"&Ja"_s, u"&Nein"_s}
                                         << u"&Ja"_s << int(QMessageBox::Warning) << u"&Nein"_s << vb::No;
    // SystemModal is expected to show only as the stay-on-top window flag, checked against the
    // flag bits in each row.
    QTest::addRow("Retry/Cancel, system modal")
        << (vb::RetryCancel | vb::SystemModal) << QStringList{u"&Abbrechen"_s, u"&Wiederholen"_s} << u"&Wiederholen"_s
        << int(QMessageBox::NoIcon) << u"&Abbrechen"_s << vb::Cancel;
}

void TestWidgetsUi::messageBoxCodes()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultCaption);
    QFETCH(int, icon);
    QFETCH(QString, click);
    QFETCH(int, answer);
    WidgetsUi ui;
    // Set inside the callback so the test fails if messageBox returns without ever showing a
    // modal.
    bool checked = false;
    onNextModal({}, [&](QDialog* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QStringList shown;
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        shown.sort();
        QCOMPARE(shown, captions);
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultCaption);
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->text(), u"Zeile 1\nZeile 2"_s);
        QCOMPARE(box->windowTitle(), u"Titel"_s);
        QCOMPARE(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), bool(buttons & vb::SystemModal));
        checked = true;
        buttonWithText(box, click)->click();
    });
    // The text is passed with "\r\n" and expected in the box with "\n" only.
    QCOMPARE(ui.messageBox(u"Zeile 1\r\nZeile 2"_s, buttons, u"Titel"_s), answer);
    QVERIFY(checked);
}

// English boxes say "Yes" and "No" with their access keys (not the lower-case value words "yes"/"no").
void TestWidgetsUi::yesAndNoInEnglish()
{
    TestEnv env;
    env.ctx->translator.setLanguage(u"en.txt"_s);
    WidgetsUi ui;
    ui.setTranslator(env.ctx->translator);
    QStringList shown;
    onNextModal({}, [&shown](QDialog* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        // If the English caption is missing, the box is rejected instead; that still answers No,
        // but the caption comparison below then fails.
        if (QPushButton* no = buttonWithText(box, u"&No"_s))
            no->click();
        else
            box->reject();
    });
    QCOMPARE(ui.messageBox(u"?"_s, vb::YesNo, {}), vb::No);
    shown.sort();
    QCOMPARE(shown, (QStringList{u"&No"_s, u"&Yes"_s}));
}

void TestWidgetsUi::escapeAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addRow("OK") << vb::OKOnly << vb::OK;
    QTest::addRow("Yes/No/Cancel") << vb::YesNoCancel << vb::Cancel;
    QTest::addRow("Yes/No") << vb::YesNo << vb::No;
    QTest::addRow("Abort/Retry/Ignore") << vb::AbortRetryIgnore << vb::Abort;
}

void TestWidgetsUi::escapeAnswers()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    WidgetsUi ui;
    // Escape answers by button set: OK alone gives OK, Yes/No/Cancel gives Cancel, Yes/No gives
    // No, Abort/Retry/Ignore gives Abort.
    onNextModal({}, [](QDialog* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QCOMPARE(ui.messageBox(u"?"_s, buttons, {}), answer);
}

void TestWidgetsUi::inputBox()
{
    WidgetsUi ui;
    onNextModal({}, [](QDialog* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->labelText(), u"Geben Sie einen Wert ein für X"_s);
        QCOMPARE(dialog->textValue(), u"vorher"_s);
        dialog->setTextValue(u"Wert"_s);
        dialog->accept();
    });
    // The dialog is expected to open with the given default text; the typed value comes back
    // wrapped in an optional.
    QCOMPARE(ui.inputBox(u"Geben Sie einen Wert ein für X"_s, u"T"_s, u"vorher"_s), std::optional<QString>(u"Wert"_s));
    onNextModal({}, [](QDialog* modal) { modal->reject(); });
    // A rejected input box gives nullopt, which keeps it apart from an accepted empty text.
    QCOMPARE(ui.inputBox(u"?"_s, u"T"_s, {}), std::nullopt);
}

void TestWidgetsUi::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    // Filters come as description|pattern pairs: a description already in parentheses stays as it
    // is, otherwise the patterns are added in parentheses; ";"-separated patterns are joined with
    // spaces, "*.*" becomes "*", a trailing bar adds nothing, and a lone pattern becomes the
    // pattern alone.
    QTest::addRow("job files") << u"Backup Auftrag (*.qvb)|*.qvb"_s << QStringList{u"Backup Auftrag (*.qvb)"_s};
    QTest::addRow("trailing bar, two kinds")
        << u"Text (*.txt)|*.txt|Alle Dateien|*.*|"_s << QStringList{u"Text (*.txt)"_s, u"Alle Dateien (*)"_s};
    QTest::addRow("several patterns") << u"Bilder|*.png;*.jpg"_s << QStringList{u"Bilder (*.png *.jpg)"_s};
    QTest::addRow("bare pattern") << u"*.*"_s << QStringList{u"*"_s};
}

void TestWidgetsUi::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, filters);
    QCOMPARE(WidgetsUi::nameFilters(filter), filters);
}

void TestWidgetsUi::saveDialogAddsTheExtension()
{
    TestEnv env;
    WidgetsUi ui;
    FileDialogRequest request;
    request.filter = u"Backup Auftrag (*.qvb)|*.qvb"_s;
    request.defaultExtension = u".qvb"_s;
    request.initialFolder = env.path();
    onNextModal({}, [](QDialog* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(), QStringList{u"Backup Auftrag (*.qvb)"_s});
        // The name is typed without the extension; the expected result shows ".qvb" added and the
        // file placed in the initial folder.
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"Täglich"_s);
        // Calls accept through the meta-object, by slot name, rather than directly.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(ui.saveFileDialog(request), env.path(u"Täglich.qvb"_s));
}

void TestWidgetsUi::progressAndMessagesAreForwarded()
{
    WidgetsUi ui;
    RecordingView first;
    RecordingView second;
    ui.addProgressView(&first);
    ui.addProgressView(&second);
    // Adding a view that is already registered must not make it receive updates twice: first still
    // records the status only once.
    ui.addProgressView(&first); // once only
    ui.setStatusText(u"1 von 2 in Arbeit..."_s);
    // Removed after the status text, so second keeps just that one line and misses the file and
    // bar updates.
    ui.removeProgressView(&second);
    ui.setFileText(u"a.txt"_s);
    ui.setProgress(ProgressBar::Total, 50);
    QCOMPARE(first.texts, (QStringList{u"status:1 von 2 in Arbeit..."_s, u"file:a.txt"_s, u"bar1:50"_s}));
    QCOMPARE(second.texts, QStringList{u"status:1 von 2 in Arbeit..."_s});

    QList<RunMessage> rows;
    // Run messages go to the sink as they are added, one row per message.
    ui.setRunMessageSink([&rows](const RunMessage& message) { rows << message; });
    RunMessage message;
    message.text = u"Fehler"_s;
    ui.addRunMessage(message);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text, u"Fehler"_s);

    // Dialogs not handed in yet answer "cancel".
    QCOMPARE(ui.askEncryptionPassword(), 2);
    QVERIFY(ui.askFilePassword(u"a"_s, u"?"_s).cancel);
    QCOMPARE(ui.chooseJob(u"/x"_s, false), QString());
}

QTEST_MAIN(TestWidgetsUi)
#include "tst_widgetsui.moc"
