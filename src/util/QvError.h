#pragma once

#include "util/ErrorNumbers.h"

#include <QString>
#include <exception>

// A numbered error with its description, thrown where a step fails and caught by the handler that reports it.
// Numbers are those of util/ErrorNumbers.h. The kinds that callers handle apart from all others are types of
// their own below; a handler for QvError still catches them.
class QvError : public std::exception {
public:
    QvError(int number, QString description) : m_number(number), m_description(std::move(description)) {}

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override;

private:
    int m_number;
    QString m_description;
    mutable QByteArray m_what;
};

// The user cancelled the run or the copy (21540): the file is left alone and no failure is reported.
class RunCancelledError : public QvError {
public:
    explicit RunCancelledError(QString description = QStringLiteral("User cancelled"))
        : QvError(QvErr::UserCancelled, std::move(description))
    {
    }
};

// The destination has no space left (112, or the older 61): the run can free up space or ask the user once.
class DiskFullError : public QvError {
public:
    explicit DiskFullError(QString description, int number = QvErr::DiskFull) : QvError(number, std::move(description))
    {
    }
};

// The source is held by another process (32), or is open while open files are not copied (9002).
class FileInUseError : public QvError {
public:
    explicit FileInUseError(QString description, int number = QvErr::SharingViolation)
        : QvError(number, std::move(description))
    {
    }
};

// Throws error as the type of its number: errors rebuilt from a caught one, or made from a system error, keep the
// type their callers catch.
[[noreturn]] void throwTyped(QvError error);
