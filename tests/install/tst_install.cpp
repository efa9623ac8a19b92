// What ships besides the program: the icons compiled into it, and the tree `cmake --install` lays out
// (desktop entry, MIME type, AppStream metadata, icon, language files and help pages).
#include "platform/AppFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Base name under which the desktop entry, AppStream metadata, MIME package and scalable icon are
// installed; every path checked for these files is built from it.
const QString AppId = u"io.github.quarvel.qvsafe"_s;

// Gives an empty string when the file cannot be opened, so callers cannot tell a missing file from
// an empty one; missingTarget treats both as a missing page.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Share of pixels that are not transparent.
double coverage(const QImage& image)
{
    // Counts pixels whose alpha is above zero; e.g. a 16×16 image with 120 such pixels gives 120 /
    // 256 ≈ 0.47, which passes the 0.4 bound in iconsRender.
    qsizetype opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return double(opaque) / double(image.width() * image.height());
}

// Every help page named in a string literal of the program's sources, with its "#anchor" when it has one.
QStringList helpPagesNamedInSources()
{
    // The name must follow the opening quote directly and end the literal, bar an optional anchor:
    // "index.html#jobs" captures index.html#jobs, while "help/index.html" and "index.html?x" are
    // not taken.
    static const QRegularExpression literal(uR"re("([A-Za-z0-9_]+\.html?(#[A-Za-z0-9_-]+)?)")re"_s);
    QStringList pages;
    // Walks every .cpp and .h file under the source tree's src folder, including its subfolders.
    QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readText(it.next());
        for (const QRegularExpressionMatch& m : literal.globalMatch(text))
            pages << m.captured(1);
    }
    // A page named in several places is then checked only once per folder.
    pages.removeDuplicates();
    return pages;
}

// Empty when the page (and the anchor after "#", if any) exists in helpFolder, else what is missing.
QString missingTarget(const QString& helpFolder, const QString& reference)
{
    // Splits at the first '#': "index.html#jobs" gives file index.html and anchor jobs; with no
    // '#', file is the whole reference and anchor is empty.
    const QString file = reference.section(u'#', 0, 0);
    const QString anchor = reference.section(u'#', 1);
    const QString text = readText(QDir(helpFolder).filePath(file));
    if (text.isEmpty())
        return u"missing page "_s + file;
    // An anchor counts only as a double-quoted id attribute, e.g. id="jobs"; name= anchors and
    // single-quoted ids are not recognised.
    if (!anchor.isEmpty() && !text.contains(u"id=\""_s + anchor + u'"'))
        return u"missing anchor "_s + reference;
    return {};
}

} // namespace

// Installs the build once into a temporary prefix, then checks compiled-in icons, the installed
// files, help pages and their links, the MIME package, metadata validators and bash completion.
// Every test that reads installed() depends on initTestCase having run first.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void iconsRender_data();
    void iconsRender();
    void runFramesDiffer();
    void installedFiles_data();
    void installedFiles();
    void helpPagesOfTheProgramExist();
    void helpLinksResolve();
    void mimeTypeIsWellFormed();
    void metadataValidates_data();
    void metadataValidates();
    void completionOffers_data();
    void completionOffers();

private:
    // Removed with everything installed into it when the test object is destroyed; installed()
    // resolves paths relative to it.
    QTemporaryDir m_prefix;
    QString installed(const QString& relative) const { return QDir(m_prefix.path()).filePath(relative); }
};

// Runs before every other test; if the install fails here, QtTest skips the remaining tests.
void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DESTDIR from the caller's environment would be prepended to the prefix and send the files
    // outside m_prefix.
    env.remove(u"DESTDIR"_s);
    install.setProcessEnvironment(env);
    // Merged so that the failure message below shows cmake's whole output.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QV_CMAKE_COMMAND),
                  {u"--install"_s, QStringLiteral(QV_BINARY_DIR), u"--prefix"_s, m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

// Five icons at two sizes make ten rows, named like "qvsafe-run-1@256".
void TestInstall::iconsRender_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("size");
    for (const QString& name :
         {u"qvsafe"_s, u"qvsafe-run-1"_s, u"qvsafe-run-2"_s, u"qvsafe-run-3"_s, u"qvsafe-run-4"_s})
        for (int size : {16, 256})
            QTest::addRow("%s@%d", qPrintable(name), size) << (u":/qvsafe/icons/"_s + name + u".svg"_s) << size;
}

// The icons are compiled in and the SVG engine can draw them: a missing resource or plug-in gives an empty
// or transparent picture.
void TestInstall::iconsRender()
{
    QFETCH(QString, resource);
    QFETCH(int, size);
    // For a ":/" path this asks Qt's resource system, so it fails when the icon was not compiled
    // in.
    QVERIFY2(QFile::exists(resource), qPrintable(resource));
    const QIcon icon(resource);
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(size, size).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY2(coverage(image) > 0.4, qPrintable(resource));
}

// The tray animation needs four different frames.
void TestInstall::runFramesDiffer()
{
    QList<QImage> frames;
    // All frames are drawn at the same size, so a failed comparison comes from content, not from
    // dimensions.
    for (int n = 1; n <= 4; ++n)
        frames << QIcon(u":/qvsafe/icons/qvsafe-run-%1.svg"_s.arg(n)).pixmap(32, 32).toImage();
    // Compares each pair once: four frames give six comparisons, reported with frame numbers
    // counted from 1.
    for (int a = 0; a < frames.size(); ++a)
        for (int b = a + 1; b < frames.size(); ++b)
            QVERIFY2(frames[a] != frames[b], qPrintable(u"frames %1 and %2 are equal"_s.arg(a + 1).arg(b + 1)));
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("relative");
    const QStringList files{u"bin/qvsafe"_s,
                            u"libexec/qvsafe/vsscopy"_s,
                            u"share/applications/"_s + AppId + u".desktop"_s,
                            u"share/metainfo/"_s + AppId + u".metainfo.xml"_s,
                            u"share/mime/packages/"_s + AppId + u".xml"_s,
                            u"share/icons/hicolor/scalable/apps/"_s + AppId + u".svg"_s,
                            u"share/qvsafe/lang/origin.txt"_s,
                            u"share/qvsafe/lang/en.txt"_s,
                            u"share/qvsafe/help/index.html"_s,
                            u"share/qvsafe/help/help.css"_s,
                            u"share/man/man1/qvsafe.1"_s,
                            u"share/bash-completion/completions/qvsafe"_s};
    // One row per file, named by its path below the prefix.
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, relative);
    // A file that does not exist reports size 0, so a missing file and an empty file both fail.
    QVERIFY2(QFileInfo(installed(relative)).size() > 0, qPrintable(relative));
}

// Every page the program opens ships, in the installed tree and in the build tree the program runs from
// during development (AppFolders finds share/qvsafe/ beside this test's bin/ folder).
void TestInstall::helpPagesOfTheProgramExist()
{
    const QStringList pages = helpPagesNamedInSources();
    // Proves that the scan of the sources found anything at all before the loops check each page.
    QVERIFY(pages.contains(u"index.html"_s));
    const QStringList folders{installed(u"share/qvsafe/help"_s), AppFolders::programFolder() + u"help"_s};
    for (const QString& folder : folders) {
        for (const QString& page : pages) {
            const QString missing = missingTarget(folder, page);
            QVERIFY2(missing.isEmpty(), qPrintable(folder + u": "_s + missing));
        }
    }
}

// Links between the help pages (and to their style sheet) lead somewhere.
void TestInstall::helpLinksResolve()
{
    static const QRegularExpression link(uR"re((?:href|src)="([^"]+)")re"_s);
    const QDir help(installed(u"share/qvsafe/help"_s));
    const QStringList pages = help.entryList({u"*.htm"_s, u"*.html"_s}, QDir::Files);
    QVERIFY(pages.size() > 1);
    for (const QString& page : pages) {
        for (const QRegularExpressionMatch& m : link.globalMatch(readText(help.filePath(page)))) {
            QString target = m.captured(1);
            // Any colon marks a scheme such as http: or mailto:, so the link is not looked up in
            // the help folder.
            if (target.contains(u':'))
                continue; // an address outside the help folder
            // A link to an anchor in the same page, e.g. "#jobs" in index.html, becomes
            // "index.html#jobs" so that missingTarget searches that page.
            if (target.startsWith(u'#'))
                target.prepend(page);
            const QString missing = missingTarget(help.path(), target);
            QVERIFY2(missing.isEmpty(), qPrintable(page + u": "_s + missing));
        }
    }
}

void TestInstall::mimeTypeIsWellFormed()
{
    QFile file(installed(u"share/mime/packages/"_s + AppId + u".xml"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList globs;
    while (!xml.atEnd()) {
        // Collects the pattern of every glob element at any depth of the document.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"glob"_s)
            globs << xml.attributes().value(u"pattern"_s).toString();
    }
    // The loop also ends on a parse error, because atEnd() turns true; this check tells the two
    // endings apart.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(globs, QStringList{u"*.qvb"_s});
}

void TestInstall::metadataValidates_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    // Each row names a validator and its arguments. For groff, -z discards the formatted output
    // and -ww turns on all warnings, so only complaints reach the output.
    QTest::newRow("desktop entry") << u"desktop-file-validate"_s
                                   << QStringList{installed(u"share/applications/"_s + AppId + u".desktop"_s)};
    QTest::newRow("AppStream") << u"appstreamcli"_s
                               << QStringList{u"validate"_s, u"--no-net"_s,
                                              installed(u"share/metainfo/"_s + AppId + u".metainfo.xml"_s)};
    QTest::newRow("manual page") << u"groff"_s
                                 << QStringList{u"-ww"_s, u"-man"_s, u"-Tutf8"_s, u"-z"_s,
                                                installed(u"share/man/man1/qvsafe.1"_s)};
}

// The desktop's own validators accept the files (skipped where they are not installed).
void TestInstall::metadataValidates()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        QSKIP(qPrintable(tool + u" is not installed"_s));
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(program, arguments);
    QVERIFY(validator.waitForFinished(60000));
    const QByteArray output = validator.readAll();
    QVERIFY2(validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0, output.constData());
    // A zero exit code alone is not enough: lines beginning with "E:" or "W:" and any lowercase
    // "error" or "warning" in the output also fail the row.
    static const QRegularExpression complaint(uR"re(^[EW]:|error|warning)re"_s, QRegularExpression::MultilineOption);
    QVERIFY2(!QString::fromUtf8(output).contains(complaint), output.constData());
}

void TestInstall::completionOffers_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    // words are what follows "qvsafe" on the command line, the last one being the word under
    // completion; offered is the exact reply expected, in order.
    QTest::newRow("switch") << QStringList{u"/st"_s} << QStringList{u"/start"_s};
    // Answered from the two empty job files that completionOffers creates in the temporary data
    // folder.
    QTest::newRow("job of the job folder") << QStringList{u"/start"_s, u"Da"_s} << QStringList{u"Daily Home"_s};
    QTest::newRow("long switch") << QStringList{u"--res"_s} << QStringList{u"--restore"_s};
    QTest::newRow("settings verb") << QStringList{u"--settings"_s, u"pa"_s} << QStringList{u"password"_s};
    QTest::newRow("password kind") << QStringList{u"--settings"_s, u"password"_s, u"s"_s} << QStringList{u"smtp"_s};
    QTest::newRow("setting name") << QStringList{u"--settings"_s, u"set"_s, u"SMTPA"_s}
                                  << QStringList{u"SMTPAuth"_s};
    QTest::newRow("prune option") << QStringList{u"--prune"_s, u"/x"_s, u"--keep"_s}
                                  << QStringList{u"--keep-last"_s};
    // Answered from the folders of the working directory, which is the temporary home containing
    // "Quarvel Software".
    QTest::newRow("restore folder") << QStringList{u"--restore"_s, u"Qua"_s} << QStringList{u"Quarvel Software"_s};
}

// The installed completion, driven as bash drives it on Tab, offers switches, jobs, setting names and folders.
void TestInstall::completionOffers()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    const QString bash = QStandardPaths::findExecutable(u"bash"_s);
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(u"Quarvel Software/Backup"_s));
    // Only the names matter: each file is created empty and closed when its QFile leaves the loop
    // body.
    for (const QString& job : {u"Daily Home.qvb"_s, u"Photos.qvb"_s}) {
        QFile file(home.filePath(u"Quarvel Software/Backup/"_s + job));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the data and config folders into the temporary home, so completion sees only the two
    // jobs created above.
    env.insert(u"XDG_DATA_HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    // Puts the installed program first in PATH, ahead of any copy installed on the machine.
    env.insert(u"PATH"_s, installed(u"bin"_s) + u':' + env.value(u"PATH"_s));
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(home.path());
    // "$1" is the completion file. After the shift, "$@" are the words; e.g. words /start Da give
    // COMP_WORDS=(qvsafe /start Da) and COMP_CWORD=2, which indexes the last word.
    const QString script = uR"sh(source "$1"; shift
COMP_WORDS=(qvsafe "$@"); COMP_CWORD=$#; _qvsafe; printf '%s\n' "${COMPREPLY[@]}")sh"_s;
    // The literal "bash" becomes $0, so the completion file arrives as $1.
    shell.start(bash, QStringList{u"-c"_s, script, u"bash"_s, installed(u"share/bash-completion/completions/qvsafe"_s)}
                          + words);
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    // Dropping empty parts removes the empty piece after the final newline; an empty COMPREPLY,
    // printed as a single empty line, thus compares as an empty list.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), offered);
}

// Unlike the GUI-less tests, this creates a GUI application object, which drawing QIcon pixmaps
// needs.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
