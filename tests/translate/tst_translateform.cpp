/*
 * Runs translateForm over a main window whose menus, buttons, label, tooltips, tabs and tree
 * header carry German captions, then checks each caption against the xx.txt line paired with its
 * origin.txt line. It also checks that access keys end up unique among the controls.
 * checkAccessKey is then tested on its own, table-driven: each row gives a button caption, the
 * captions of sibling labels and the text expected once the button's access key is made unique.
 */
#include "TestEnv.h"
#include "store/Translator.h"
#include "store/ui/TranslateForm.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTranslateForm : public QObject {
    Q_OBJECT

private slots:
    void translatesEveryCaptionAndKeepsAccessKeysUnique();
    void checkAccessKey_data();
    void checkAccessKey();
};

void TestTranslateForm::translatesEveryCaptionAndKeepsAccessKeysUnique()
{
    TestEnv env;
    // The two files pair line by line: line N of origin.txt is the German key whose translation is
    // line N of xx.txt, and the first line of each is the language's own name rather than a
    // caption.
    env.writeFile(u"lang/origin.txt"_s, "Deutsch\nTestfenster\n&Datei\n&\xC3\x96\x66\x66nen\n&Beenden\n&Ordner\n"
                                        "&Optionen\nGr\xC3\xB6\xC3\x9F\x65\n&Allgemein\nErweitert\nHinweis\n"
                                        "Zeigt den Ordner\n");
    env.writeFile(u"lang/xx.txt"_s, "Test\nTest window\n&File\n&Open\nE&xit\n&Open folder\n&Options\nSize\n"
                                    "&General\nAdvanced\nNote\nShows the folder\n");
    Translator translator(env.path(u"lang/"_s));
    translator.setLanguage(u"xx.txt"_s);

    QMainWindow window;
    window.setWindowTitle(u"Testfenster"_s);
    QMenu* fileMenu = window.menuBar()->addMenu(u"&Datei"_s);
    QAction* open = fileMenu->addAction(u"&\u00D6ffnen"_s);
    fileMenu->addSeparator();
    QAction* exit = fileMenu->addAction(u"&Beenden"_s);
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* note = new QLabel(u"Hinweis"_s);
    auto* folder = new QPushButton(u"&Ordner"_s);
    folder->setToolTip(u"Zeigt den Ordner"_s);
    auto* options = new QPushButton(u"&Optionen"_s);
    auto* filter = new QPushButton(u"&Filter"_s); // no translation; "f" belongs to the menu
    auto* group = new QCheckBox(u"&Gruppe"_s);    // no translation; "g" belongs to a tab
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, u"&Allgemein"_s);
    tabs->addTab(new QWidget, u"Erweitert"_s);
    tabs->setTabToolTip(0, u"Hinweis"_s);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({u"Name"_s, u"Gr\u00F6\u00DFe"_s});
    for (QWidget* widget : QList<QWidget*>{note, folder, options, filter, group, tabs, tree})
        layout->addWidget(widget);
    window.setCentralWidget(central);
    auto* dialog = new QDialog(&window); // a window of its own: translated when it opens
    dialog->setWindowTitle(u"Testfenster"_s);
    auto* dialogLabel = new QLabel(u"Hinweis"_s, dialog);

    translateForm(&window, translator);

    QCOMPARE(window.windowTitle(), u"Test window"_s);
    QCOMPARE(fileMenu->title(), u"&File"_s);
    QCOMPARE(open->text(), u"&Open"_s);
    QCOMPARE(exit->text(), u"E&xit"_s);
    QCOMPARE(note->text(), u"Note"_s);
    QCOMPARE(folder->toolTip(), u"Shows the folder"_s);
    // Both buttons came out with "o"; the first one validated moves to its next free letter.
    QCOMPARE(folder->text(), u"O&pen folder"_s);
    QCOMPARE(options->text(), u"&Options"_s);
    // "F" is taken by the translated menu "&File", so the key moves on to "i", which no other
    // control uses; "G&ruppe" below moves past the "g" of "&General" in the same way.
    QCOMPARE(filter->text(), u"F&ilter"_s);
    QCOMPARE(group->text(), u"G&ruppe"_s);
    QCOMPARE(tabs->tabText(0), u"&General"_s);
    QCOMPARE(tabs->tabText(1), u"Advanced"_s);
    QCOMPARE(tabs->tabToolTip(0), u"Note"_s);
    // A header with no dictionary entry keeps its text.
    QCOMPARE(tree->headerItem()->text(0), u"Name"_s);
    QCOMPARE(tree->headerItem()->text(1), u"Size"_s);
    // The dialog is a top-level window of its own, so translateForm on the main window leaves its
    // title and its label German.
    QCOMPARE(dialog->windowTitle(), u"Testfenster"_s);
    QCOMPARE(dialogLabel->text(), u"Hinweis"_s);
}

void TestTranslateForm::checkAccessKey_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("expected");

    // Without an &, the caption has no access key to move and is left as is, even though the other
    // control holds "o".
    QTest::addRow("no access key") << u"Ohne"_s << QStringList{u"&Ohne"_s} << u"Ohne"_s;
    QTest::addRow("free letter kept") << u"&Neu"_s << QStringList{u"&Alt"_s} << u"&Neu"_s;
    QTest::addRow("taken letter moves on") << u"&Ordner"_s << QStringList{u"&Optionen"_s} << u"O&rdner"_s;
    QTest::addRow("letters compared in any case") << u"&ordner"_s << QStringList{u"&Optionen"_s} << u"o&rdner"_s;
    // From the O the search passes over the space, the digit, the hyphen and ü, since only letters
    // A to Z qualify, and settles on x.
    QTest::addRow("only A-Z taken") << u"&O 1-\u00FC x"_s << QStringList{u"&Ok"_s} << u"O 1-\u00FC &x"_s;
    // Tag, Eis and Ilse hold t, e and i; past the end the search wraps to the start and finds D
    // free.
    QTest::addRow("wraps to the start") << u"Da&tei"_s << QStringList{u"&Tag"_s, u"&Eis"_s, u"&Ilse"_s} << u"&Datei"_s;
    // J and a are both taken; wrapping back round to the marked J ends the search and the caption
    // is kept.
    QTest::addRow("all taken keeps the first") << u"&Ja"_s << QStringList{u"&Jahr"_s, u"&Alle"_s} << u"&Ja"_s;
    // Only the first single & marks the key; the later lone & is dropped, while && stays as a
    // literal pair.
    QTest::addRow("only the first & counts, && is a literal")
        << u"&Suchen && &Finden"_s << QStringList{u"&Alt"_s} << u"&Suchen && Finden"_s;
    // A & with nothing after it marks no letter and stays in the text.
    QTest::addRow("trailing &") << u"Ende&"_s << QStringList() << u"Ende&"_s;
}

void TestTranslateForm::checkAccessKey()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, others);
    QFETCH(QString, expected);

    QWidget window;
    auto* control = new QPushButton(caption, &window);
    for (const QString& other : others)
        new QLabel(other, &window);
    ::checkAccessKey(&window, control);
    QCOMPARE(control->text(), expected);
}

QTEST_MAIN(TestTranslateForm)
#include "tst_translateform.moc"
