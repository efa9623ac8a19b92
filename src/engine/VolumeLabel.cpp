/*
 * Turns a "[LABEL]/path" destination into a path under the mount point of the first mounted medium
 * with that label, and leaves any other destination unchanged.
 */
#include "engine/VolumeLabel.h"

#include "engine/RemoteBackupPath.h"
#include "platform/MountTable.h"

using namespace Qt::StringLiterals;

QString volumeLabelOf(const QString& destination)
{
    if (!destination.startsWith(u'[') || isRemoteBackupPath(destination))
        return {};
    const qsizetype close = destination.indexOf(u']', 1);
    // close > 1 rejects "[]", so an empty label counts as no label.
    return close > 1 ? destination.mid(1, close - 1) : QString();
}

LabelledDestination resolveVolumeLabel(const QString& destination, const MountTable& mounts)
{
    const QString label = volumeLabelOf(destination);
    if (label.isEmpty())
        return {destination, {}};
    QStringList carriers = mounts.mountPointsOfLabel(label, Qt::CaseInsensitive);
    if (carriers.isEmpty())
        return {destination, {}};
    // Skips "[", the label and "]": "[USB]/a" with label "USB" leaves "/a", and its leading slash
    // is removed next.
    QString path = destination.mid(label.size() + 2);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    QString mountPoint = carriers.takeFirst();
    if (!mountPoint.endsWith(u'/'))
        mountPoint += u'/';
    return {mountPoint + path, carriers};
}
