#pragma once

#include <QString>
#include <QStringList>

class AppContext;

// One file to back up, check or restore: where it comes from, where its copy lives in the backup, and how
// it is stored there. Owns the temporary files made while it is backed up.
class cBackupFile {
public:
    const QString& SourcePath() const { return m_sourcePath; }
    // Also keeps the file name part, the entry name in archives and the name the always-historized types
    // are matched against.
    void setSourcePath(const QString& path);
    const QString& FileName() const { return m_fileName; }

    QString DestPath;
    bool Versioniert = false;
    bool Encrypted = false;
    bool Zipped = false;
    bool RemoteBackupFTP = false;
    QString CryptionPassword;
    QString TapeLocation; // where the tape write put the file

    // The object's text form (verification list, message window): a flags character, then source,
    // destination, password and tape location, each preceded by its length as four characters (the
    // little-endian bytes of a 32-bit number, each as its Windows-1252 character).
    QString GetObjectAsString() const;
    // Reads the text form; a text that is cut or malformed throws QvError 8000 and leaves the object unchanged.
    void SetObjectFromString(const QString& text);

    // Backs the file up: historizes the old copy when the item keeps versions and the copy is not current,
    // copies the file, clears the source's archive bit (unless the run keeps it) and deletes the temporary
    // files. Always answers false; success is returning without an error. On an error the archive bit stays
    // set, the temporary files are deleted, and the error is thrown again (11103 as 21540 without text).
    // Throws QvError.
    bool BackItUp(AppContext& ctx, bool p_blnWriteFileToSavedList);

    // Checks the copy: that it exists, and (called after a backup, or in the full check mode) that its content,
    // unpacked as a stream when it is a packed copy (no temporary file), has the source's MD5 digest. A copy
    // that cannot be read or unpacked is a problem naming the copy. A problem is thrown as 8421 with its text
    // (p_blnFireError) or added to the message window. Called after a backup (p_blnFromFrmMain) a missing
    // password throws 0x813668B9; called by the check, the password is asked for, and cancelling throws 21540.
    // Throws QvError.
    void CheckFile(AppContext& ctx, bool p_blnFireError, bool p_blnFromFrmMain);

    // Gives the destination the source's times, mode, owner, ACL and extended attributes; ignores errors.
    static void CopyFileAttributes(const QString& p_sSourceFile, const QString& p_sDestFile);
    // Deletes the file when the name is not empty, making it writable first; ignores every error.
    static void DeleteTempFile(const QString& p_sTempFile);
    // Makes a read-only file writable again.
    static void subDeleteReadOnly(const QString& p_sFileName);

    // A temporary file made for this file, deleted when BackItUp ends.
    void addTempFile(const QString& path) { m_tempFiles << path; }
    // The temporary files joined as name + "|" + name ...
    QString TempFiles() const { return m_tempFiles.join(u'|'); }

private:
    void deleteTempFiles();

    QString m_sourcePath;
    QString m_fileName;
    QStringList m_tempFiles;
};
