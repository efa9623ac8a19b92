#pragma once

#include "util/UiPort.h"

// A place that shows a run's progress: the main window's progress panel, the small progress window of
// background runs, the tray icon. Each overrides what it shows.
class RunProgressView {
public:
    virtual ~RunProgressView() = default;
    virtual void runStarted() {}
    virtual void runFinished() {}
    virtual void setStatusText(const QString&) {}
    virtual void setFileText(const QString&) {}
    virtual void setItemPaths(const QString& /*source*/, const QString& /*destination*/) {}
    virtual void setProgress(ProgressBar, int) {}
    virtual void setTimeLeftText(const QString&) {}
    virtual void setTrayTip(const QString&) {}
};
