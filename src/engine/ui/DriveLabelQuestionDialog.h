#pragma once

#include "engine/DriveLabelOffer.h"

#include <QDialog>

class AppContext;
class QCheckBox;
class QLineEdit;

// The question "Auf den Namen des Datenträgers achten?": whether a destination on a disk or stick follows the
// medium by its label instead of the place where it is mounted now, with the label to use (which it gives the
// medium when it differs) and "&Diese Meldung nicht mehr zeigen".
class DriveLabelQuestionDialog : public QDialog {
    Q_OBJECT

public:
    DriveLabelQuestionDialog(AppContext& ctx, const DriveLabelOffer& offer, QWidget* parent = nullptr);

    // The label entered ("Ja"), or nothing ("Nein", closed).
    std::optional<QString> chosenLabel() const { return m_chosen; }
    bool dontShowAgain() const;

    // The item editor's and the wizard's step after a destination was chosen: asks where the question applies
    // and returns the destination to use, "[LABEL]/path below the mount point" when the medium carries a label
    // the user agreed to, else the destination as given.
    static QString destinationFor(AppContext& ctx, QWidget* owner, const QString& destination);

private:
    void confirm();

    AppContext& m_ctx;
    QLineEdit* m_label = nullptr;
    QCheckBox* m_dontShow = nullptr;
    std::optional<QString> m_chosen;
};
