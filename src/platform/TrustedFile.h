#pragma once

#include <QString>

// Whether a file may be taken as the user's own: a job names scripts the program runs with the rights of whoever
// starts it, so a job that another user could have written or could still change is no instruction of the user.
namespace TrustedFile {
enum class Doubt {
    None,
    LinkOfOtherUser,    // a symbolic link on the way belongs to another user (TrustedLinks)
    OtherOwner,         // the file belongs to neither this user nor root
    WritableByOthers,   // the group or everyone may change the file
    FolderOpenToOthers, // another user owns its folder, or may replace files in it (writable, not sticky)
    Unreadable,         // the file or its folder cannot be looked at
};

// What speaks against trusting the existing file at path (its links resolved); Doubt::None when nothing does.
Doubt doubtAbout(const QString& path);
} // namespace TrustedFile
