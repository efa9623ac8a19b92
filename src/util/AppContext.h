#pragma once

#include "engine/DontSayList.h"
#include "engine/RunState.h"
#include "platform/MediaPlaces.h"
#include "store/CurrentJob.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "store/Translator.h"
#include "store/cRecordset.h"
#include "util/Clock.h"
#include "util/UiPort.h"

#include <memory>

// What the program holds program-wide: the settings store, the translator, the current job, the run state,
// the automatic-backup definitions, and the port to the person at the screen. Passed explicitly.
class AppContext {
public:
    AppContext(UiPort& ui, const Clock& clock, RegistryFiles registryFiles, QString programFolder);

    UiPort& ui;
    const Clock& clock;
    Registry registry;
    Settings settings{registry}; // the settings of SettingTable, in registry
    Translator translator;
    QString programFolder; // share/qvsafe/, ends with "/"
    QString programTitle = QStringLiteral("Quarvel Backup");
    bool ServiceMode = false;
    RunState run;
    MediaPlaces media = MediaPlaces::system(); // where disks come and go (tests put their own)
    DontSayList dontSay;                       // files whose failures are counted but not reported
    CurrentJob job;
    std::unique_ptr<cRecordset> autoBackups = std::make_unique<cRecordset>(); // definitions table
    QString AutoBackupFile;                                                   // path of "atb3.dta"

    // Translate through the program's translator.
    QString tr(const QString& text, const QStringList& args = {}) { return translator.Translate(text, args); }
};
