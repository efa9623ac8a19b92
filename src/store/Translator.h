#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QLocale;
class Registry;

// One entry of the language menu: the language file and its display name (the translated first line).
struct LanguageEntry {
    QString fileName;    // "en.txt", "origin.txt"
    QString displayName; // first line of the file
    bool checked = false;
};

// The translation layer: German texts are the keys; a language file in lang/ holds one translated line for
// each line of lang/origin.txt.
class Translator {
public:
    // langFolder: the folder that holds origin.txt and the language files, ending with "/".
    explicit Translator(QString langFolder, QString productTitle = QStringLiteral("Quarvel Backup"));

    // The current language file name; "" is German ("origin.txt" is stored as ""). Setting it drops the
    // dictionary, which the next Translate loads again.
    const QString& language() const { return m_language; }
    void setLanguage(const QString& fileName);

    // Builds the dictionary for the current language (empty for German). Missing or short files leave it
    // empty or partial. Never throws.
    void loadLanguage();

    // The text to show for a German text, with "%1".."%n", "%Productname%", "[newline]" and "[tab]" filled in.
    // With a language active the text is trimmed first.
    QString translate(const QString& text, const QStringList& args = {});

    // Whether fileName is a bare language file name ("en.txt": letters, digits, "_" and "-" before ".txt") of a
    // regular file in lang/. Paths, links to devices and other files are never read as a language.
    bool isLanguageFile(const QString& fileName) const;

    // The language file for the user's locale: "" for German, else "<ab>.txt" or "<english name>.txt" when
    // lang/ holds it, else "en.txt".
    QString defaultLanguage(const QLocale& locale) const;

    // The language files in lang/ for the language menu, in file-name order, with the current one checked.
    QList<LanguageEntry> languageMenuEntries();

    const QString& langFolder() const { return m_langFolder; }
    const QString& productTitle() const { return m_productTitle; }

private:
    // The translation of a trimmed German text, or the text itself when the dictionary has none.
    QString lookUp(const QString& text) const;
    QString dictionaryValue(const QString& key) const;

    QString m_langFolder;
    QString m_productTitle;
    QString m_language;
    std::optional<QHash<QString, QString>> m_dictionary; // key: German line without "&", lower case
};

// Makes the language of the setting "Sprache" current; without that setting, the default language of locale.
void loadLanguageSetting(Registry& registry, Translator& translator, const QLocale& locale);

// Stores fileName as "Sprache" and makes it current (the windows are rebuilt by the caller).
void applyLanguage(Registry& registry, Translator& translator, const QString& fileName);
