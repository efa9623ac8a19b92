#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Symbolic links backed up as links: their target text is read and written as it is, and a link is never
// followed.
namespace LinkCopy {
// The target text of the symbolic link at path (never following it); nothing when path is no link or cannot be
// read, errno telling why.
std::optional<QByteArray> target(const QString& path);

// Makes a symbolic link with the target text at place: it is created under a temporary name in place's folder
// (opened through trusted links only, TrustedLinks) and renamed over place, so that a file or link there is
// replaced at once and never followed. beforeReplace runs just before the rename. Throws QvError (errno mapped).
void make(const QString& place, const QByteArray& target, const std::function<void()>& beforeReplace);

// Removes path when it is a symbolic link of the program's own user (TrustedLinks), never what it points to.
// False when it is no such link or could not be removed.
bool removeOwnLink(const QString& path);
} // namespace LinkCopy
