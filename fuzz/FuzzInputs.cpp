#include "FuzzInputs.h"

#include "engine/PathVariables.h"
#include "store/RegistryHive.h"
#include "store/Translator.h"
#include "store/cRecordset.h"
#include "util/AppContext.h"
#include "util/Clock.h"
#include "util/QvError.h"
#include "util/UiPort.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Answers every question with its default (Yes for "load anyway?"); an input box is cancelled, so that fuzzed
// variable names never reach the environment.
class SilentUi final : public UiPort {
public:
    int messageBox(const QString&, int buttons, const QString&) override { return vb::defaultAnswer(buttons); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString chooseJob(const QString&, bool) override { return {}; }
    int askEncryptionPassword() override { return 2; }
    FilePasswordAnswer askFilePassword(const QString&, const QString&) override { return {{}, true, false}; }
    CancelCopyChoice askCancelCopy(const QString&) override { return CancelCopyChoice::DeleteFile; }
    void setStatusText(const QString&) override {}
    void setFileText(const QString&) override {}
    void setProgress(ProgressBar, int) override {}
    void setTrayTip(const QString&) override {}
    void addRunMessage(const RunMessage&) override {}
};

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return when; }
    QDateTime when;
};

// A throwaway folder and a program context on it, made once per process.
struct World {
    QTemporaryDir dir;
    SilentUi ui;
    FixedClock clock;
    AppContext ctx{
        ui, clock,
        RegistryFiles{dir.filePath(u"user.reg"_s), dir.filePath(u"machine.reg"_s), dir.filePath(u"machine-user.reg"_s)},
        dir.path() + u'/'};

    static World& get()
    {
        static World world;
        return world;
    }
};

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

std::pair<QByteArray, QByteArray> splitAtNul(const QByteArray& data)
{
    const qsizetype nul = data.indexOf('\0');
    return nul < 0 ? std::pair{data, QByteArray()} : std::pair{data.left(nul), data.mid(nul + 1)};
}
} // namespace

namespace FuzzInputs {

QString recordFile(const QByteArray& data)
{
    World& world = World::get();
    const QString input = world.dir.filePath(u"input.qvb"_s);
    const QString saved = world.dir.filePath(u"saved.qvb"_s);
    writeFile(input, data);
    cRecordset table;
    try {
        table.OpenFile(input, "qvb", 210.0f, world.ctx);
    } catch (const QvError&) {
        return {};
    }
    for (const auto& column : table.columnList()->columns) {
        if (column->Data.size() != table.RecordCount())
            return u"a column does not hold one field per row"_s;
    }
    try {
        table.SaveFile(saved, "qvb", 210.0f, world.ctx.translator);
    } catch (const QvError&) {
        return {}; // a column of unknown type cannot be written
    }
    try {
        cRecordset reread;
        reread.OpenFile(saved, "qvb", 210.0f, world.ctx);
    } catch (const QvError& error) {
        return u"a file the program wrote does not load again: "_s + error.description();
    }
    return {};
}

QString registryHive(const QByteArray& data)
{
    const QString root = u"HKEY_CURRENT_USER"_s;
    const QByteArray written = RegistryHiveFile::serialize(RegistryHiveFile::parse(data, root), root);
    const QByteArray rewritten = RegistryHiveFile::serialize(RegistryHiveFile::parse(written, root), root);
    if (written != rewritten)
        return u"settings read back differently:\n"_s + QString::fromUtf8(written) + u"\n---\n"_s +
               QString::fromUtf8(rewritten);

    const QList<QByteArray> parts = data.split('\0');
    if (parts.size() < 3)
        return {};
    const QString file = World::get().dir.filePath(u"hive.reg"_s);
    QFile::remove(file);
    RegValueData value;
    value.name = QString::fromUtf8(parts[1]);
    value.type = RegType::Sz;
    value.text = QString::fromUtf8(parts[2]);
    RegistryHive(root, file).setValue(QString::fromUtf8(parts[0]), value);
    QFile stored(file);
    if (!stored.open(QIODevice::ReadOnly))
        return {}; // not stored
    const QMap<QString, RegKeyData> keys = RegistryHiveFile::parse(stored.readAll(), root);
    qsizetype values = 0;
    for (const RegKeyData& key : keys)
        values += key.values.size();
    RegistryHive reread(root, file);
    const RegValueData* read = reread.value(QString::fromUtf8(parts[0]), value.name);
    if (values != 1 || !read || read->type != RegType::Sz || read->text != value.text)
        return u"a stored text does not read back alone and unchanged"_s;
    return {};
}

QString languageFile(const QByteArray& data)
{
    World& world = World::get();
    const auto [origin, language] = splitAtNul(data);
    writeFile(world.dir.filePath(u"origin.txt"_s), origin);
    writeFile(world.dir.filePath(u"xx.txt"_s), language);
    Translator translator(world.dir.path() + u'/');
    translator.setLanguage(u"xx.txt"_s);
    translator.LoadLanguage();
    const QStringList args = {u"%1"_s, u"Tom & Jerry"_s, u"[newline]%2%3"_s};
    // Each marker takes at most the longest argument, whose own markers are filled once more.
    const qsizetype bound = 64 * (data.size() + 64);
    const QStringList masters = QString::fromUtf8(origin).split(u'\n');
    for (qsizetype i = 0; i < masters.size() && i < 256; ++i) {
        const QString result = translator.Translate(masters[i], args);
        if (result.size() > bound)
            return u"translation of line %1 grew to %2 characters"_s.arg(i + 1).arg(result.size());
    }
    translator.languageMenuEntries();
    return {};
}

QString pathVariables(const QByteArray& data)
{
    if (data.size() < 4)
        return {};
    World& world = World::get();
    const quint32 seed = quint32(uchar(data[0])) | quint32(uchar(data[1])) << 8 | quint32(uchar(data[2])) << 16 |
                         quint32(uchar(data[3])) << 24;
    world.clock.when = QDateTime(QDate(1995, 1, 1), QTime(0, 0)).addSecs(qint64(seed % (60u * 365 * 86400)));
    auto [destination, counter] = splitAtNul(data.mid(4));
    // The destination stays below the world's folder: the counter files it writes must not land elsewhere.
    destination.replace("..", "_.");
    const QString folder = world.dir.filePath(u"ziel"_s);
    QDir().mkpath(folder);
    QFile::remove(folder + u"/variables.backupinfo"_s);
    if (!counter.isEmpty())
        writeFile(folder + u"/variables.backupinfo"_s, counter);

    AppContext& ctx = world.ctx;
    ctx.run = RunState();
    ctx.run.gblnIncrementVariableCounter = true;
    const QString text = QString::fromUtf8(destination);
    const QString path = folder + u'/' + text;
    const qsizetype bound = 64 * (path.size() + 64);
    const QString expanded = expandDestinationVariables(ctx, path);
    if (expanded.size() > bound)
        return u"destination grew to %1 characters"_s.arg(expanded.size());
    const QString source = expandSourceVariables(ctx, text);
    if (source.size() > bound)
        return u"source grew to %1 characters"_s.arg(source.size());
    return {};
}

} // namespace FuzzInputs
