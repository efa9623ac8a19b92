#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class AppContext;
class QTreeWidget;

// "Benachrichtigungen aufheben": the failed files of the message window, of which the ticked ones go onto the
// notification list ("DontSayFailuresAbout").
class StopNotifyingDialog : public QDialog {
    Q_OBJECT

public:
    struct Entry {
        QString file;
        bool ticked = false; // ticked and selected at the start
    };

    StopNotifyingDialog(AppContext& ctx, const QList<Entry>& entries, QWidget* parent = nullptr);

    // The files put onto the notification list (once the dialog was confirmed).
    const QStringList& chosenFiles() const { return m_chosen; }

    // Shows the dialog modally; answers the files put onto the list (none when cancelled).
    static QStringList stopNotifying(AppContext& ctx, QWidget* owner, const QList<Entry>& entries);

private:
    void tickSelected();
    void addToList();

    AppContext& m_ctx;
    QTreeWidget* m_list = nullptr;
    QStringList m_chosen;
};
