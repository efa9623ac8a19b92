/*
 * Maps a per-user runtime file name onto its path in the private folder.
 */
#include "platform/RuntimeFiles.h"

#include "platform/PrivateFolder.h"

QString RuntimeFiles::userFile(const QString& name)
{
    return PrivateFolder::file(name);
}
