#pragma once

#include <QStringList>

class AppContext;

// The notification list, the setting "DontSayFailuresAbout": files whose failures the user no longer wants to
// hear about, each preceded by "|".
namespace NotificationList {
// Appends "|" + path for every file (a file already listed is listed again) and drops the prepared list, so
// the run reads the setting again. Answers false when the setting could not be written; it is then unchanged.
bool addFiles(AppContext& ctx, const QStringList& files);
} // namespace NotificationList
