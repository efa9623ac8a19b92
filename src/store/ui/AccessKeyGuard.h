#pragma once

class QApplication;

// Keeps the access keys of every window, dialog and menu unique when it is shown: the captions come from
// the language files, and a translation may give two controls of one window the same letter. A control whose
// letter another one has moves to its next free letter (checkAccessKey); a menu's entries likewise.
void guardAccessKeys(QApplication& application);
