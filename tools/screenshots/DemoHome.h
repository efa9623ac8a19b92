#pragma once

#include <QString>

class AppContext;

// A made-up user's home for the pictures: folders with a few files, and every folder the program uses (HOME,
// XDG_*, TMPDIR, the machine-wide folder) pointed into it, so that nothing of the real user is shown or changed.
// Folder names follow the system language (German or English).
class DemoHome {
public:
    // Sets the environment; call before the application object exists. Throws QvError when the folder cannot be
    // made fresh.
    DemoHome();
    // Removes the demo folder again.
    ~DemoHome();
    DemoHome(const DemoHome&) = delete;
    DemoHome& operator=(const DemoHome&) = delete;

    // Writes the demo files. Throws QvError when a file cannot be written.
    void writeFiles() const;
    // Builds the demo job (four items, exclusions, job options) as the current job and saves it in the default
    // job folder. Returns the job file. Throws QvError when it cannot be saved.
    QString saveJob(AppContext& ctx) const;

    QString home() const { return m_root + u"/home/anna"; }

private:
    QString name(const char* english, const char* german) const;

    QString m_root;
    bool m_german = false;
};
