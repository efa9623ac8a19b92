/*
 * Picks the reader for a restore location. kindOf sorts a location into remote, tape or folder.
 * sourceFor gives a folder a LocalBackupSource, and gives the other two an UnavailableSource whose
 * list and open throw a translated message saying that restoring from there is not yet available.
 */
#include "restore/BackupLocation.h"

#include "engine/RemoteBackupPath.h"
#include "restore/LocalBackupSource.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

namespace {
// A location this version cannot read yet: every request throws the message that says so.
class UnavailableSource final : public BackupSource {
public:
    UnavailableSource(QString location, QString message)
        : m_location(std::move(location)), m_message(std::move(message))
    {
    }
    std::vector<Entry> list(const QString&) override { throw QvError(QvErr::FailedStep, m_message); }
    ConfinedFolder open(const QString&) override { throw QvError(QvErr::FailedStep, m_message); }
    // Paths are still formed, so the location can be named even though nothing can be read from
    // it.
    QString pathOf(const QString& relative) const override { return m_location + u'/' + relative; }

private:
    QString m_location;
    QString m_message;
};
} // namespace

namespace BackupLocation {

Kind kindOf(const QString& location)
{
    if (isRemoteBackupPath(location))
        return Kind::Remote;
    // The eight-character prefix is matched without regard to case, so \\.\TAPE0 counts as tape.
    // Remote paths are checked before this.
    if (location.left(8).toLower() == u"\\\\.\\tape"_s)
        return Kind::Tape;
    return Kind::Folder;
}

std::unique_ptr<BackupSource> sourceFor(AppContext& ctx, const QString& location)
{
    switch (kindOf(location)) {
    case Kind::Remote:
        return std::make_unique<UnavailableSource>(
            location, ctx.tr(u"Wiederherstellen vom FTP-Server ist in dieser Version noch nicht verfügbar."_s));
    case Kind::Tape:
        return std::make_unique<UnavailableSource>(
            location, ctx.tr(u"Wiederherstellen von Band ist in dieser Version noch nicht verfügbar."_s));
    case Kind::Folder:
        break;
    }
    return std::make_unique<LocalBackupSource>(location);
}

} // namespace BackupLocation
