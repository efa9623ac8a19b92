#pragma once

#include <QString>

// An item the command line asks to add ("/add SOURCE DESTINATION" with its switches), for the item editor.
struct ItemToAdd {
    QString source;
    QString destination;
    bool keepWholePath = true; // not "/direct"
    bool encrypt = false;
    bool zip = false;
    bool verify = false; // "/chk": the job verifies its backups
};
