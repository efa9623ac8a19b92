#pragma once

#include <QString>
#include <exception>

// A numbered error with its description, thrown where a step fails and caught by the handler that reports it.
// Numbers are the program's own (8000 a failed step, 8027 an incompatible file or folder, 9005 a newer file
// refused, ...) or system error numbers mapped by platform/ErrnoMap.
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

namespace QvErr {
inline constexpr int FailedStep = 8000;
inline constexpr int NotCompatible = 8027;
inline constexpr int NewerVersion = 9005;
inline constexpr int FileInUse = 9002;
inline constexpr int FileExists = 9816;
inline constexpr int UserCancelled = 21540;
inline constexpr int AccessDenied = 5;
inline constexpr int NotFound = 53;
inline constexpr int DiskFull = 112;
inline constexpr int VerifyProblem = 8421;
inline constexpr int PasswordMissing = static_cast<int>(0x813668B9u);
} // namespace QvErr
