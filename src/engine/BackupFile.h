#pragma once

#include "engine/ChangeDetection.h"

#include <QString>
#include <QStringList>

class AppContext;

// How BackupFile::checkFile reports and asks.
struct FileCheckOptions {
    bool throwError = false;     // a problem is thrown as 8421 instead of added to the message window
    bool fromMainWindow = false; // called after a backup, not by the check
};

// One file to back up, check or restore: where it comes from, where its copy lives in the backup, and how
// it is stored there. Owns the temporary files made while it is backed up.
class BackupFile {
public:
    const QString& sourcePath() const { return m_sourcePath; }
    // Also keeps the file name part, the entry name in archives and the name the always-historized types
    // are matched against.
    void setSourcePath(const QString& path);
    const QString& fileName() const { return m_fileName; }

    QString destPath;
    bool versionedCopy = false;
    bool encrypted = false;
    bool zipped = false;
    bool remoteBackup = false;
    CopyTimes copyTimes; // how the destination keeps modification times, for whether the old copy is current
    QString encryptionPassword;
    QString tapeLocation; // where the tape write put the file

    // The object's text form (verification list, message window): a flags character, then source,
    // destination, password and tape location, each preceded by its length as four characters (the
    // little-endian bytes of a 32-bit number, each as its Windows-1252 character).
    QString toText() const;
    // Reads the text form; a text that is cut or malformed throws QvError 8000 and leaves the object unchanged.
    void fromText(const QString& text);

    // Backs the file up: historizes the old copy when the item keeps versions and the copy is not current,
    // copies the file, clears the source's archive bit (unless the run keeps it) and deletes the temporary
    // files. Always answers false; success is returning without an error. On an error the archive bit stays
    // set, the temporary files are deleted, and the error is thrown again (11103 as 21540 without text).
    // Throws QvError.
    bool backUp(AppContext& ctx, bool addToSavedList);

    // Checks the copy: that it exists, and (called after a backup, or in the full check mode) that its content,
    // unpacked as a stream when it is a packed copy (no temporary file), has the source's MD5 digest. Only the copy
    // of a zipped or encrypted file is unpacked (a ".zip" of one entry named after the source); in a plain item a
    // ".zip" is compared as it is. A copy
    // that cannot be read or unpacked is a problem naming the copy. A problem is thrown as 8421 with its text
    // (throwError) or added to the message window. Called after a backup (fromMainWindow) a missing
    // password throws 0x813668B9; called by the check, the password is asked for, and cancelling throws 21540.
    // Throws QvError.
    void checkFile(AppContext& ctx, const FileCheckOptions& options = {});

    // Deletes the file when the name is not empty, making it writable first; ignores every error.
    static void deleteTempFile(const QString& tempFile);
    // Makes a read-only file writable again.
    static void deleteReadOnly(const QString& fileName);

    // A temporary file made for this file, deleted when backUp ends.
    void addTempFile(const QString& path) { m_tempFiles << path; }
    // The temporary files joined as name + "|" + name ...
    QString tempFilesText() const { return m_tempFiles.join(u'|'); }

private:
    void deleteTempFiles();

    QString m_sourcePath;
    QString m_fileName;
    QStringList m_tempFiles;
};
