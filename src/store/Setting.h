/*
 * Describes every fixed setting of the program in one compile-time table: for each, the root and
 * key it is stored under, its stored value name, its type, its default and whether the behaviour
 * reset clears it. The Setting enum doubles as the index into SettingTable, so settingEntry is a
 * plain array lookup, and a static_assert refuses to build when a row is out of place.
 * TypedSetting ties a Setting to its stored type while compiling, so a caller asking for a number,
 * text or binary setting cannot name one stored as another type. Code that walks the table at run
 * time uses find instead.
 */
#pragma once

#include "store/Registry.h"

#include <QStringView>
#include <iterator>
#include <optional>

// Every fixed setting of the program, one entry each in SettingTable. Values whose names are made at run time
// (file counts per folder in "\filecounter", window places in "\forms", the recent files, hidden messages) are
// read through Registry under their RegKeys.
enum class Setting {
    // "\Einstellungen": the options
    QuickMode,
    NoInterruption,
    BackupOpenFiles,
    LockWaitSeconds,
    HistorizedTypes,
    HistorizedTypesOn,
    LoggingOn,
    LoggingEachFile,
    LogFolder,
    LogMail,
    LogMailAlways,
    LogMailTo,
    LogPrint,
    LogPrintAlways,
    LogPrinter,
    EjectDisc,
    EjectTape,
    TapeCompression,
    MessageWindowOnlyAtWarnings,
    ExcludedFiles,
    DontSayFailuresAbout,
    EncryptRemoteFiles,
    // An Sz whose default is not a constant: its row names builtInPasswordFormKey, so the default
    // text is made at run time.
    PasswordFormKey,
    // Stored as Binary under the name "FTPCRT", as are the SMTP and FTP passwords, so it is read
    // through BinarySetting, never TextSetting.
    EncryptionPassword,
    // "\Einstellungen": the main window
    MainWindowState,
    MainWindowWidth,
    MainWindowHeight,
    MainWindowColumn1,
    MainWindowColumn2,
    // "\app"
    Language,
    LastJobFile,
    LastItemFolder,
    // the product key
    EasyMode,
    // RunAsService and AutoBackupChangeStamp sit under the product key like EasyMode, but their
    // rows use SettingRoot::Machine, while EasyMode follows the program's root.
    RunAsService,
    AutoBackupChangeStamp,
    // "\hidingmessages": questions the user asked not to see again
    DriveNameChange,
    // the desktop's folders, where no other source names them
    UserDataFolder,
    CommonDataFolder,
    // "\Einstellungen": the log by e-mail
    LogMailFrom,
    SmtpServer,
    SmtpUser,
    SmtpPassword,
    MailEncoding,
    SmtpAuth,
    SmtpSsl,
    // "\Einstellungen": the FTP account
    FtpHost,
    FtpUser,
    FtpPassword,
    FtpPassive,
    FtpSecurity,
    FtpFolder,
    // the product key: the day numbers of the last completed clean-ups (deleted files, old versions, by hand)
    CleanupDeletedFilesDay,
    CleanupOldVersionsDay,
    CleanupManualDay,
};

// Where a setting lives: under the program's settings root (the user's, or the machine's in service mode),
// or always under one of the two.
enum class SettingRoot { Program, User, Machine };

// Whether the reset of the behaviour settings removes the value (the user's, also in service mode).
enum class SettingReset { Keep, Clear };

// One row of SettingTable, a literal type so that the whole table and its order check are
// evaluated while compiling. The rows give seven fields and leave builtText at its nullptr
// default.
struct SettingEntry {
    // Must equal the row's own index; inEnumOrder checks this for every row.
    Setting setting;
    SettingRoot root;
    // Points at one of the RegKeys strings (Settings, App, Product, HidingMessages or ShellFolders
    // in the rows shown); an address of such an object is a constant expression, so the table can
    // stay constexpr.
    const QString* key;
    QStringView name; // as stored: never change it
    // TypedSetting has aliases for exactly these three types.
    RegType type;     // Dword, Sz or Binary
    // Signed so that rows can give -1 (FtpPassive and the clean-up days); Sz and Binary rows put 0
    // here.
    qint32 number;    // the default of a Dword; an Sz or Binary is empty by default
    SettingReset reset;
    // Only the PasswordFormKey row sets it; when it is null, an Sz setting's default is empty.
    QString (*builtText)() = nullptr; // the default of an Sz that has one, made at run time
};

// The built-in key of the stored password form, made at run time.
QString builtInPasswordFormKey();

// clang-format off
inline constexpr SettingEntry SettingTable[] = {
    // setting                             root                  key                      stored name                          type             default reset
    {Setting::QuickMode,                   SettingRoot::Program, &RegKeys::Settings,      u"QuickMode",                        RegType::Dword,  0,     SettingReset::Clear},
    {Setting::NoInterruption,              SettingRoot::Program, &RegKeys::Settings,      u"Ohne Unterbruch",                  RegType::Dword,  1,     SettingReset::Clear},
    {Setting::BackupOpenFiles,             SettingRoot::Program, &RegKeys::Settings,      u"BackupOpenFiles",                  RegType::Dword,  1,     SettingReset::Keep},
    {Setting::LockWaitSeconds,             SettingRoot::Program, &RegKeys::Settings,      u"LockWaitSeconds",                  RegType::Dword,  10,    SettingReset::Keep},
    {Setting::HistorizedTypes,             SettingRoot::Program, &RegKeys::Settings,      u"FTVersioning",                     RegType::Sz,     0,     SettingReset::Keep},
    {Setting::HistorizedTypesOn,           SettingRoot::Program, &RegKeys::Settings,      u"FTVersioningOn",                   RegType::Dword,  0,     SettingReset::Keep},
    {Setting::LoggingOn,                   SettingRoot::Program, &RegKeys::Settings,      u"LoggingOn",                        RegType::Dword,  0,     SettingReset::Keep},
    {Setting::LoggingEachFile,             SettingRoot::Program, &RegKeys::Settings,      u"LoggingEachFile",                  RegType::Dword,  0,     SettingReset::Keep},
    {Setting::LogFolder,                   SettingRoot::Program, &RegKeys::Settings,      u"LogfilePath",                      RegType::Sz,     0,     SettingReset::Keep},
    {Setting::LogMail,                     SettingRoot::Program, &RegKeys::Settings,      u"LogFileEmail",                     RegType::Dword,  0,     SettingReset::Keep},
    {Setting::LogMailAlways,               SettingRoot::Program, &RegKeys::Settings,      u"LogFileEmailAlways",               RegType::Dword,  1,     SettingReset::Keep},
    {Setting::LogMailTo,                   SettingRoot::Program, &RegKeys::Settings,      u"LogFileEmailTo",                   RegType::Sz,     0,     SettingReset::Keep},
    {Setting::LogPrint,                    SettingRoot::Program, &RegKeys::Settings,      u"LogFilePrint",                     RegType::Dword,  0,     SettingReset::Keep},
    {Setting::LogPrintAlways,              SettingRoot::Program, &RegKeys::Settings,      u"LogFilePrintAlways",               RegType::Dword,  1,     SettingReset::Keep},
    {Setting::LogPrinter,                  SettingRoot::Program, &RegKeys::Settings,      u"LogPrinter",                       RegType::Sz,     0,     SettingReset::Keep},
    {Setting::EjectDisc,                   SettingRoot::Program, &RegKeys::Settings,      u"EjectDriveCD",                     RegType::Dword,  1,     SettingReset::Clear},
    {Setting::EjectTape,                   SettingRoot::Program, &RegKeys::Settings,      u"EjectDriveTape",                   RegType::Dword,  1,     SettingReset::Clear},
    {Setting::TapeCompression,             SettingRoot::Program, &RegKeys::Settings,      u"TapeHWCompression",                RegType::Dword,  0,     SettingReset::Clear},
    {Setting::MessageWindowOnlyAtWarnings, SettingRoot::Program, &RegKeys::Settings,      u"ShowMsgWindowOnlyAtWorseMessages", RegType::Dword,  0,     SettingReset::Clear},
    {Setting::ExcludedFiles,               SettingRoot::Program, &RegKeys::Settings,      u"ExcludedFiles",                    RegType::Sz,     0,     SettingReset::Keep},
    {Setting::DontSayFailuresAbout,        SettingRoot::Program, &RegKeys::Settings,      u"DontSayFailuresAbout",             RegType::Sz,     0,     SettingReset::Keep},
    {Setting::EncryptRemoteFiles,          SettingRoot::Program, &RegKeys::Settings,      u"EncryptFilesToFTP",                RegType::Dword,  1,     SettingReset::Keep},
    {Setting::PasswordFormKey,             SettingRoot::Program, &RegKeys::Settings,      u"PasswordFormKey",                  RegType::Sz,     0,     SettingReset::Keep, builtInPasswordFormKey},
    {Setting::EncryptionPassword,          SettingRoot::Program, &RegKeys::Settings,      u"FTPCRT",                           RegType::Binary, 0,     SettingReset::Keep},
    {Setting::MainWindowState,             SettingRoot::Program, &RegKeys::Settings,      u"WindowState",                      RegType::Dword,  0,     SettingReset::Clear},
    {Setting::MainWindowWidth,             SettingRoot::Program, &RegKeys::Settings,      u"Width",                            RegType::Dword,  9915,  SettingReset::Clear},
    {Setting::MainWindowHeight,            SettingRoot::Program, &RegKeys::Settings,      u"Height",                           RegType::Dword,  8055,  SettingReset::Clear},
    {Setting::MainWindowColumn1,           SettingRoot::Program, &RegKeys::Settings,      u"ColumnHeader1",                    RegType::Dword,  6000,  SettingReset::Keep},
    {Setting::MainWindowColumn2,           SettingRoot::Program, &RegKeys::Settings,      u"ColumnHeader2",                    RegType::Dword,  0,     SettingReset::Keep},
    {Setting::Language,                    SettingRoot::Program, &RegKeys::App,           u"Sprache",                          RegType::Sz,     0,     SettingReset::Keep},
    {Setting::LastJobFile,                 SettingRoot::Program, &RegKeys::App,           u"lastfile",                         RegType::Sz,     0,     SettingReset::Keep},
    {Setting::LastItemFolder,              SettingRoot::Program, &RegKeys::App,           u"lastpath",                         RegType::Sz,     0,     SettingReset::Keep},
    {Setting::EasyMode,                    SettingRoot::Program, &RegKeys::Product,       u"easymode",                         RegType::Dword,  1,     SettingReset::Keep},
    {Setting::RunAsService,                SettingRoot::Machine, &RegKeys::Product,       u"runasservice",                     RegType::Dword,  0,     SettingReset::Keep},
    {Setting::AutoBackupChangeStamp,       SettingRoot::Machine, &RegKeys::Product,       u"autobackupdt",                     RegType::Binary, 0,     SettingReset::Keep},
    {Setting::DriveNameChange,             SettingRoot::Program, &RegKeys::HidingMessages,u"drivenamechange",                  RegType::Dword,  0,     SettingReset::Clear},
    {Setting::UserDataFolder,              SettingRoot::User,    &RegKeys::ShellFolders,  u"AppData",                          RegType::Sz,     0,     SettingReset::Keep},
    {Setting::CommonDataFolder,            SettingRoot::Machine, &RegKeys::ShellFolders,  u"Common AppData",                   RegType::Sz,     0,     SettingReset::Keep},
    {Setting::LogMailFrom,                 SettingRoot::Program, &RegKeys::Settings,      u"LogFileEmailFrom",                 RegType::Sz,     0,     SettingReset::Keep},
    {Setting::SmtpServer,                  SettingRoot::Program, &RegKeys::Settings,      u"SMTP",                             RegType::Sz,     0,     SettingReset::Keep},
    {Setting::SmtpUser,                    SettingRoot::Program, &RegKeys::Settings,      u"SMTPUser",                         RegType::Sz,     0,     SettingReset::Keep},
    {Setting::SmtpPassword,                SettingRoot::Program, &RegKeys::Settings,      u"SMTPPW",                           RegType::Binary, 0,     SettingReset::Keep},
    {Setting::MailEncoding,                SettingRoot::Program, &RegKeys::Settings,      u"MailEncoding",                     RegType::Dword,  27,    SettingReset::Keep},
    {Setting::SmtpAuth,                    SettingRoot::Program, &RegKeys::Settings,      u"SMTPAuth",                         RegType::Dword,  0,     SettingReset::Keep},
    {Setting::SmtpSsl,                     SettingRoot::Program, &RegKeys::Settings,      u"SMTPSSL",                          RegType::Dword,  0,     SettingReset::Keep},
    {Setting::FtpHost,                     SettingRoot::Program, &RegKeys::Settings,      u"IPNr",                             RegType::Sz,     0,     SettingReset::Keep},
    {Setting::FtpUser,                     SettingRoot::Program, &RegKeys::Settings,      u"UN",                               RegType::Sz,     0,     SettingReset::Keep},
    {Setting::FtpPassword,                 SettingRoot::Program, &RegKeys::Settings,      u"LOCAL",                            RegType::Binary, 0,     SettingReset::Keep},
    {Setting::FtpPassive,                  SettingRoot::Program, &RegKeys::Settings,      u"PassiveFTP",                       RegType::Dword,  -1,    SettingReset::Keep},
    {Setting::FtpSecurity,                 SettingRoot::Program, &RegKeys::Settings,      u"FTPSAuth",                         RegType::Dword,  0,     SettingReset::Keep},
    {Setting::FtpFolder,                   SettingRoot::Program, &RegKeys::Settings,      u"REMOTEDIRECTORY",                  RegType::Sz,     0,     SettingReset::Keep},
    {Setting::CleanupDeletedFilesDay,      SettingRoot::Program, &RegKeys::Product,       u"0cleanerexecutiondate",            RegType::Dword,  -1,    SettingReset::Keep},
    {Setting::CleanupOldVersionsDay,       SettingRoot::Program, &RegKeys::Product,       u"1cleanerexecutiondate",            RegType::Dword,  -1,    SettingReset::Keep},
    {Setting::CleanupManualDay,            SettingRoot::Program, &RegKeys::Product,       u"2cleanerexecutiondate",            RegType::Dword,  -1,    SettingReset::Keep},
};
// clang-format on

constexpr const SettingEntry& settingEntry(Setting setting)
{
    // Indexes the table by the enumerator's value, which is correct only because the rows follow
    // the enum order, proven by the static_assert below. Example: LogFolder is the ninth
    // enumerator, value 8, and SettingTable[8] is the row storing "LogfilePath" as Sz under
    // RegKeys::Settings.
    return SettingTable[static_cast<int>(setting)];
}

namespace SettingTableCheck {
// Used only inside the static_assert, so it runs in the compiler; it returns false at the first
// row whose setting differs from its index.
constexpr bool inEnumOrder()
{
    // Walks every row, comparing it with the enumerator of the same index. Example: with the
    // HistorizedTypes and HistorizedTypesOn rows swapped, row 4 holds HistorizedTypesOn (value 5),
    // so the check fails at i = 4.
    for (std::size_t i = 0; i < std::size(SettingTable); ++i) {
        if (SettingTable[i].setting != static_cast<Setting>(i))
            return false;
    }
    return true;
}
// Turns a misordered table into a build error naming the rule, instead of settingEntry returning
// another setting's row.
static_assert(inEnumOrder(), "SettingTable lists the settings in the order of enum Setting");
} // namespace SettingTableCheck

// A setting that is stored as Type: made from a Setting while compiling, so that reading a setting as another
// type than it is stored as does not build.
template <RegType Type> class TypedSetting {
public:
    // consteval makes every construction from a Setting a constant evaluation; reaching the throw
    // is not allowed there, so a type mismatch stops the build. Not explicit, so a Setting can be
    // passed where a NumberSetting is expected: one made from Setting::LockWaitSeconds (Dword)
    // builds, one made from Setting::LogFolder (Sz) does not.
    consteval TypedSetting(Setting setting) : m_setting(setting)
    {
        if (settingEntry(setting).type != Type)
            throw "this setting is stored as another type";
    }
    // For code that walks the table: the setting, when it is stored as Type.
    static std::optional<TypedSetting> find(Setting setting)
    {
        // The run-time counterpart of the constructor's check: a mismatch gives nullopt instead of
        // a build error. Example: TextSetting::find(Setting::QuickMode) is empty because QuickMode
        // is a Dword, while TextSetting::find(Setting::Language) holds Language.
        if (settingEntry(setting).type != Type)
            return std::nullopt;
        // The consteval constructor cannot take a run-time argument, so the setting checked just
        // above goes through the private tagged constructor.
        return TypedSetting(setting, Checked{});
    }
    constexpr Setting setting() const { return m_setting; }

private:
    // A tag that selects the unchecked constructor; being private, it is usable only by find,
    // after its own type check, so every TypedSetting still matches its stored type.
    struct Checked {};
    constexpr TypedSetting(Setting setting, Checked) : m_setting(setting) {}

    Setting m_setting;
};

using NumberSetting = TypedSetting<RegType::Dword>;
using TextSetting = TypedSetting<RegType::Sz>;
using BinarySetting = TypedSetting<RegType::Binary>;
