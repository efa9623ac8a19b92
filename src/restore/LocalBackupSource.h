#pragma once

#include "restore/BackupSource.h"

// A backup in a local or mounted folder. The location itself may be reached through trusted links; below it no
// symbolic link is followed: a link in the backup is listed as a file (it is restored as a link).
class LocalBackupSource final : public BackupSource {
public:
    explicit LocalBackupSource(const QString& location);

    std::vector<Entry> list(const QString& relativeFolder) override;
    ConfinedFolder open(const QString& relativeFolder) override;
    QString pathOf(const QString& relative) const override;

private:
    QString m_location; // ends with "/"
};
