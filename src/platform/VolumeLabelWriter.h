#pragma once

#include <QString>
#include <optional>

// Why a label was not set.
enum class LabelRefusal {
    None,           // the label was set
    ServiceMissing, // no disk service to ask (no system bus, UDisks2 not running)
    Refused,        // the service refused or failed; the reason says why
};

struct LabelChange {
    LabelRefusal refusal = LabelRefusal::None;
    QString reason; // the service's own words, when it gave any
};

// Sets and reads the label of the file system on a block device. Best effort: labelling may need the
// administrator's consent, and some file systems cannot be relabelled while mounted.
class VolumeLabelWriter {
public:
    virtual ~VolumeLabelWriter() = default;
    // Gives the file system on device ("/dev/sdb1") the label.
    virtual LabelChange setLabel(const QString& device, const QString& label) = 0;
    // The label the file system on device carries now ("" for none); nothing when it cannot be asked.
    virtual std::optional<QString> labelOf(const QString& device) = 0;
};

// UDisks2 over the system bus (org.freedesktop.UDisks2.Filesystem.SetLabel); the desktop's authorisation
// agent may ask the user to agree.
class UDisks2LabelWriter final : public VolumeLabelWriter {
public:
    LabelChange setLabel(const QString& device, const QString& label) override;
    std::optional<QString> labelOf(const QString& device) override;
};
