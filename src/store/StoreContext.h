#pragma once

#include "store/CurrentJob.h"
#include "store/Recordset.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "store/Translator.h"
#include "util/Clock.h"
#include "util/ProgramMessages.h"
#include "util/UiPort.h"

#include <QHash>

#include <memory>
#include <optional>

// What the program holds program-wide at the level of its stored data: the settings store, the translator,
// the current job, the automatic-backup definitions, the port to the person at the screen and the way to
// show a message. The run's context (AppContext) builds on it; code of the store layer takes this part.
class StoreContext {
public:
    StoreContext(UiPort& ui, const Clock& clock, RegistryFiles registryFiles, QString programFolder,
                 ProgramMessages& messages);
    virtual ~StoreContext() = default;
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    UiPort& ui;
    const Clock& clock;
    ProgramMessages& messages;
    Registry registry;
    Settings settings{registry}; // the settings of SettingTable, in registry
    Translator translator;
    QString programFolder; // share/qvsafe/, ends with "/"
    QString programTitle = QStringLiteral("Quarvel Backup");
    bool serviceMode = false;
    CurrentJob job;
    std::unique_ptr<Recordset> autoBackups = std::make_unique<Recordset>(); // definitions table
    QString autoBackupFile;                                                 // path of "atb3.dta"
    // The definitions as this instance last read or wrote them (Id -> column -> text form of the field): a
    // save takes from the file what this instance did not change since. Nothing while the file was unreadable.
    std::optional<QHash<qint64, QHash<QString, QString>>> autoBackupsBase;

    // Translate through the program's translator.
    QString tr(const QString& text, const QStringList& args = {}) { return translator.translate(text, args); }
};
