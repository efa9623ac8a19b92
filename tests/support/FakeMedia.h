#pragma once

#include "TestEnv.h"
#include "platform/BlockDeviceInfo.h"
#include "platform/VolumeLabelWriter.h"

#include <QDir>
#include <QFile>
#include <QMap>

// A label service for tests: labels per device, set as asked unless refused.
class FakeLabelWriter final : public VolumeLabelWriter {
public:
    QMap<QString, QString> labels;               // device -> label
    LabelRefusal refusal = LabelRefusal::None;   // what setLabel answers
    QString reason;                              // with this reason
    QList<std::pair<QString, QString>> setCalls; // device, label

    LabelChange setLabel(const QString& device, const QString& label) override
    {
        setCalls.append({device, label});
        if (refusal != LabelRefusal::None)
            return {refusal, reason};
        labels[device] = label;
        return {};
    }
    std::optional<QString> labelOf(const QString& device) override
    {
        if (refusal == LabelRefusal::ServiceMissing)
            return std::nullopt;
        return labels.value(device);
    }
};

// Media as the program sees them, inside a TestEnv: a fake /sys/class/block, a mount table and a label service.
// Mounted folders (real, empty folders in the test's directory): "stick" (vfat on the removable /dev/sdz1),
// "disk" (ext4 on the fixed /dev/sdy), "ram" (tmpfs), "share" (nfs4), "disc" (iso9660 on /dev/sr0); the root
// file system is ext4 on /dev/sda1.
class FakeMedia {
public:
    explicit FakeMedia(TestEnv& env) : m_env(env)
    {
        disk(QStringLiteral("sdz"), true, QStringLiteral("sdz1"));
        disk(QStringLiteral("sdy"), false, {});
        disk(QStringLiteral("sr0"), true, {});
        disk(QStringLiteral("sda"), false, QStringLiteral("sda1"));
        QByteArray table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
        const auto mount = [&](const QString& name, const QByteArray& type, const QByteArray& source) {
            QDir().mkpath(env.path(name));
            table += "2 1 0:1 / " + QFile::encodeName(folder(name)) + " rw - " + type + ' ' + source + " rw\n";
        };
        mount(QStringLiteral("stick"), "vfat", "/dev/sdz1");
        mount(QStringLiteral("disk"), "ext4", "/dev/sdy");
        mount(QStringLiteral("ram"), "tmpfs", "tmpfs");
        mount(QStringLiteral("share"), "nfs4", "server:/export");
        mount(QStringLiteral("disc"), "iso9660", "/dev/sr0");
        QDir().mkpath(env.path(QStringLiteral("by-label")));
        const QString labels = env.path(QStringLiteral("by-label"));
        env.ctx->mounts = [table, labels] { return MountTable::fromText(table, labels); };
        env.ctx->blockDevices = BlockDeviceInfo(env.path(QStringLiteral("sys/class/block")));
        env.ctx->labelWriter = writer;
    }

    // The real path of a mounted folder.
    QString folder(const QString& name) const { return QDir(m_env.path(name)).canonicalPath(); }

    std::shared_ptr<FakeLabelWriter> writer = std::make_shared<FakeLabelWriter>();

private:
    // A disk in the fake sysfs, with its removable flag, and a partition when partition is not empty.
    void disk(const QString& name, bool removable, const QString& partition)
    {
        const QString devices = m_env.path(QStringLiteral("sys/devices/") + name);
        QDir().mkpath(devices);
        QDir().mkpath(m_env.path(QStringLiteral("sys/class/block")));
        m_env.writeFile(QStringLiteral("sys/devices/") + name + QStringLiteral("/removable"),
                        removable ? "1\n" : "0\n");
        QFile::link(devices, m_env.path(QStringLiteral("sys/class/block/") + name));
        if (!partition.isEmpty()) {
            m_env.writeFile(QStringLiteral("sys/devices/") + name + u'/' + partition + QStringLiteral("/partition"),
                            "1\n");
            QFile::link(devices + u'/' + partition, m_env.path(QStringLiteral("sys/class/block/") + partition));
        }
    }

    TestEnv& m_env;
};
