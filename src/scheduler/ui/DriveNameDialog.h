#pragma once

#include <QDialog>

#include <optional>

class AppContext;
class QCheckBox;
class QLineEdit;

// "Datenträgername": the volume label a medium must carry to start a backup when it is inserted, and whether the
// job's destinations are then pointed at that medium.
class DriveNameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MaxNameLength = 32;

    struct Choice {
        QString driveName; // empty: any medium
        bool adjustPath = false;
    };

    DriveNameDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the dialog: the name (ticked as the medium's required name only when ticked) and the adjust box.
    void prepare(const QString& name, bool ticked, bool adjustPath);
    // What the dialog holds now: the name only when its box is ticked.
    Choice choice() const;

    // Shows the dialog modally over owner, prepared as above; the choice after OK, nothing after Cancel.
    static std::optional<Choice> ask(AppContext& ctx, QWidget* owner, const QString& name, bool ticked,
                                     bool adjustPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameEdited(const QString& text);
    void useNameToggled(bool ticked);

    QCheckBox* m_useName = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_adjustPath = nullptr;
    bool m_loading = false;
};
