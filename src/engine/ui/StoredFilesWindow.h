#pragma once

#include <QDialog>

class AppContext;
class StoredFilesList;

// "Dateien, die gesichert wurden": the files the last run copied (the first 1000), with a note when it
// copied more.
class StoredFilesWindow : public QDialog {
    Q_OBJECT

public:
    StoredFilesWindow(AppContext& ctx, const StoredFilesList& files, QWidget* parent = nullptr);

    // Shows the list modally over owner.
    static void showList(AppContext& ctx, const StoredFilesList& files, QWidget* owner);
};
