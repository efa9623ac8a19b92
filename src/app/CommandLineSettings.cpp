/*
 * Runs the windowless settings command. runSettingsCommand dispatches "list", "set" and "password"
 * by exact argument count, and anything else prints the usage. Each name is looked up in one fixed
 * table that pairs a Setting with a Rule, matched case-insensitively against its stored name; the
 * rule decides how a value is checked and shown. Each write goes through registry.writeTogether
 * with one value per call. A QvError marked NotCompatible from those writes becomes exit code 1,
 * and any other QvError propagates.
 */
#include "app/CommandLineSettings.h"

#include "engine/AppContext.h"
#include "mail/MailEncodings.h"
#include "mail/MailSettings.h"
#include "platform/PasswordInput.h"
#include "store/StoredPasswords.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <algorithm>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// The longest value "set" stores: far more than any path, address or list typed in, far less than the settings
// file holds.
constexpr qsizetype MaxValueLength = 4096;

// How a value for a setting is checked. Password entries are listed, but "set" refuses them.
enum class Rule {
    Flag,        // 0 or 1, a check box
    Text,        // one line
    Encoding,    // an index of the encodings table
    FtpSecurity, // 0 none, 8 SSL
    SmtpServer,  // a server as the mailer reads it, or empty
    Password,    // only through "password"
};

// One row of the table. "list" and refuse both walk the table in order, so this order is the order
// of their output.
struct Settable {
    Setting setting;
    Rule rule;
};

// clang-format off
constexpr Settable SettableSettings[] = {
    // the program options
    {Setting::QuickMode, Rule::Flag},            {Setting::NoInterruption, Rule::Flag},
    {Setting::BackupOpenFiles, Rule::Flag},      {Setting::HistorizedTypesOn, Rule::Flag},
    {Setting::HistorizedTypes, Rule::Text},      {Setting::LoggingOn, Rule::Flag},
    {Setting::LoggingEachFile, Rule::Flag},      {Setting::LogFolder, Rule::Text},
    {Setting::LogMail, Rule::Flag},              {Setting::LogMailAlways, Rule::Flag},
    {Setting::LogPrint, Rule::Flag},             {Setting::LogPrintAlways, Rule::Flag},
    {Setting::LogPrinter, Rule::Text},           {Setting::EncryptionPassword, Rule::Password},
    // the program's behaviour
    {Setting::MessageWindowOnlyAtWarnings, Rule::Flag}, {Setting::EjectDisc, Rule::Flag},
    {Setting::EjectTape, Rule::Flag},            {Setting::TapeCompression, Rule::Flag},
    // the mail options
    {Setting::LogMailFrom, Rule::Text},          {Setting::LogMailTo, Rule::Text},
    {Setting::MailEncoding, Rule::Encoding},     {Setting::SmtpServer, Rule::SmtpServer},
    {Setting::SmtpAuth, Rule::Flag},             {Setting::SmtpUser, Rule::Text},
    {Setting::SmtpPassword, Rule::Password},     {Setting::SmtpSsl, Rule::Flag},
    // the FTP account
    {Setting::FtpHost, Rule::Text},              {Setting::FtpUser, Rule::Text},
    {Setting::FtpPassword, Rule::Password},      {Setting::FtpFolder, Rule::Text},
    {Setting::FtpPassive, Rule::Flag},           {Setting::FtpSecurity, Rule::FtpSecurity},
    {Setting::EncryptRemoteFiles, Rule::Flag},
};
// clang-format on

void print(std::FILE* stream, const QString& text)
{
    // Writes the text as UTF-8 followed by a newline, without flushing.
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

QString nameOf(Setting setting)
{
    return settingEntry(setting).name.toString();
}

const Settable* findSettable(const QString& name)
{
    // Linear search: the first table entry whose stored name matches regardless of case wins, so
    // any casing of a stored name finds its entry.
    for (const Settable& settable : SettableSettings) {
        if (nameOf(settable.setting).compare(name, Qt::CaseInsensitive) == 0)
            return &settable;
    }
    return nullptr;
}

StoredPassword passwordOf(Setting setting)
{
    // Only FtpPassword and SmtpPassword are told apart. Any other setting maps to the encryption
    // password, which covers EncryptionPassword, the table's remaining Password entry.
    if (setting == Setting::FtpPassword)
        return StoredPassword::Ftp;
    return setting == Setting::SmtpPassword ? StoredPassword::Smtp : StoredPassword::Encryption;
}

// Prints the problem and then every settable name, comma-separated, to standard error, and returns
// exit code 2 for the caller to pass on.
int refuse(AppContext& ctx, const QString& problem)
{
    print(stderr, problem);
    QStringList names;
    for (const Settable& settable : SettableSettings)
        names << nameOf(settable.setting);
    print(stderr, ctx.tr(u"Einstellbar sind: %1"_s, {names.join(u", "_s)}));
    return 2;
}

int usage(AppContext& ctx)
{
    print(stderr, ctx.tr(u"Aufruf: qvsafe --settings list | set NAME WERT | password encryption|ftp|smtp"_s));
    return 2;
}

int list(AppContext& ctx, std::FILE* out)
{
    for (const Settable& settable : SettableSettings) {
        QString value;
        // Passwords are never printed, only whether one is stored. A setting that is neither a
        // number nor a text setting prints as "NAME=" with an empty value.
        if (settable.rule == Rule::Password)
            value = StoredPasswords::isSet(ctx.registry, passwordOf(settable.setting)) ? ctx.tr(u"gesetzt"_s)
                                                                                       : ctx.tr(u"nicht gesetzt"_s);
        else if (const auto number = NumberSetting::find(settable.setting))
            value = QString::number(ctx.settings.number(*number));
        else if (const auto text = TextSetting::find(settable.setting))
            value = ctx.settings.text(*text);
        print(out, nameOf(settable.setting) + u'=' + value);
    }
    return 0;
}

// The number of a value of a number setting, when the value fits its rule (the default always does).
std::optional<int> numberFor(const Settable& settable, const QString& value)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 1 " gives 1; "1.0" or an empty value fail toInt
    // and give nullopt.
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    const Rule rule = settable.rule;
    // The setting's default number passes under any rule, even outside the rule's range, and Text,
    // SmtpServer and Password rules accept only that default here. For example, with
    // MailEncodings::count() at 5, Encoding accepts 0 to 4, and 5 fails unless 5 is the default.
    const bool fits = number == settingEntry(settable.setting).number ||
                      (rule == Rule::Flag && (number == 0 || number == 1)) ||
                      (rule == Rule::Encoding && number >= 0 && number < MailEncodings::count()) ||
                      (rule == Rule::FtpSecurity && (number == 0 || number == 8));
    return fits ? std::optional<int>(number) : std::nullopt;
}

QString expectation(AppContext& ctx, Rule rule)
{
    // Text and Password fall through to the text below the switch, so every Rule gets a
    // description.
    switch (rule) {
    case Rule::Flag:
        return ctx.tr(u"0 oder 1"_s);
    case Rule::Encoding:
        return ctx.tr(u"eine Zahl von 0 bis %1"_s, {QString::number(MailEncodings::count() - 1)});
    case Rule::FtpSecurity:
        return ctx.tr(u"0 (keine) oder 8 (SSL)"_s);
    case Rule::SmtpServer:
        return ctx.tr(u"HOST, HOST:PORT oder leer"_s);
    case Rule::Text:
    case Rule::Password:
        break;
    }
    return ctx.tr(u"ein Text ohne Zeilenumbruch"_s);
}

bool isOneLine(const QString& text)
{
    // Any control character makes the value refused, not only a line break; a tab, for example, is
    // refused too.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

int set(AppContext& ctx, const QString& name, const QString& value)
{
    const Settable* settable = findSettable(name);
    if (!settable)
        return refuse(ctx, ctx.tr(u"Unbekannte Einstellung %1."_s, {name}));
    const QString stored = nameOf(settable->setting);
    if (settable->rule == Rule::Password)
        return refuse(ctx, ctx.tr(u"%1 ist ein Passwort: es wird mit qvsafe --settings password gesetzt."_s, {stored}));
    // The length is checked before any parsing and counts the QString's UTF-16 code units.
    if (value.size() > MaxValueLength)
        return refuse(ctx, ctx.tr(u"Der Wert für %1 ist länger als %2 Zeichen und wird nicht gespeichert."_s,
                                  {stored, QString::number(MaxValueLength)}));
    // Built once here and used by every later refusal of a bad value.
    const QString bad =
        ctx.tr(u"Ungültiger Wert für %1: \"%2\" (erwartet: %3)."_s, {stored, value, expectation(ctx, settable->rule)});
    // Number settings are decided by numberFor alone; the text checks below apply only to settings
    // that are not number settings.
    if (const auto number = NumberSetting::find(settable->setting)) {
        const std::optional<int> checked = numberFor(*settable, value);
        if (!checked)
            return refuse(ctx, bad);
        ctx.registry.writeTogether([&] { ctx.settings.setNumber(*number, *checked); });
        return 0;
    }
    const auto text = TextSetting::find(settable->setting);
    // A blank value clears the server; a non-blank one must be readable by smtpServerOf. Rules
    // other than SmtpServer always pass this check.
    const bool serverOk =
        settable->rule != Rule::SmtpServer || value.trimmed().isEmpty() || smtpServerOf(value, false).has_value();
    // A setting found as neither a number nor a text setting is refused with the invalid-value
    // message.
    if (!text || !isOneLine(value) || !serverOk)
        return refuse(ctx, bad);
    // The text is stored as typed, without trimming.
    ctx.registry.writeTogether([&] { ctx.settings.setText(*text, value); });
    return 0;
}

int password(AppContext& ctx, const QString& which)
{
    // The kind is compared in lower case, so "FTP" works as well; an unknown kind prints the usage
    // and gives code 2.
    static const std::pair<QString, StoredPassword> kinds[] = {{u"encryption"_s, StoredPassword::Encryption},
                                                               {u"ftp"_s, StoredPassword::Ftp},
                                                               {u"smtp"_s, StoredPassword::Smtp}};
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const auto& entry) { return entry.first == which.toLower(); });
    if (kind == std::end(kinds))
        return usage(ctx);
    const QString name = nameOf(StoredPasswords::setting(kind->second).setting());
    const std::optional<PasswordInput::Password> typed =
        PasswordInput::readLine(ctx.tr(u"Passwort für %1:"_s, {name}) + u' ', StoredPasswords::MaxLength);
    // A reply longer than MaxLength, and an empty or missing reply, both leave the stored password
    // as it was and give code 2.
    if (typed && typed->tooLong) {
        print(stderr, ctx.tr(u"Das Passwort ist länger als %1 Zeichen; %2 bleibt unverändert."_s,
                             {QString::number(StoredPasswords::MaxLength), name}));
        return 2;
    }
    if (!typed || typed->text.isEmpty()) {
        print(stderr, ctx.tr(u"Es wurde kein Passwort gelesen; %1 bleibt unverändert."_s, {name}));
        return 2;
    }
    ctx.registry.writeTogether([&] { StoredPasswords::store(ctx.registry, kind->second, typed->text); });
    return 0;
}
} // namespace

int runSettingsCommand(AppContext& ctx, const QStringList& arguments, std::FILE* out)
{
    // value(0) gives an empty string when there are no arguments, which falls through to the
    // usage.
    const QString command = arguments.value(0);
    // "list" runs outside the try, so an error raised while listing is not turned into exit code
    // 1.
    if (command == u"list"_s && arguments.size() == 1)
        return list(ctx, out);
    try {
        if (command == u"set"_s && arguments.size() == 3)
            return set(ctx, arguments[1], arguments[2]);
        if (command == u"password"_s && arguments.size() == 2)
            return password(ctx, arguments[1]);
    } catch (const QvError& error) {
        // The value is written together with nothing else, so that a failure is told rather than passed over. A
        // settings file that cannot be read is kept as it is: written anew, it would hold this one value only.
        if (error.number() != QvErr::NotCompatible)
            throw;
        print(stderr, ctx.tr(u"Die Einstellungsdatei kann nicht gelesen werden und bleibt unverändert; nichts wurde "
                             u"gespeichert: %1"_s,
                             {error.description()}));
        return 1;
    }
    return usage(ctx);
}
