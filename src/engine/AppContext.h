#pragma once

#include "engine/DontSayList.h"
#include "engine/RunState.h"
#include "platform/BlockDeviceInfo.h"
#include "platform/MediaPlaces.h"
#include "platform/MountTable.h"
#include "platform/VolumeLabelWriter.h"
#include "store/StoreContext.h"

#include <functional>
#include <memory>

// What the program holds program-wide: the stored data's context, the run state, where disks come and go and
// the files whose failures are not reported. Passed explicitly. Its messages go through showMessage.
class AppContext : public StoreContext, private ProgramMessages {
public:
    AppContext(UiPort& ui, const Clock& clock, RegistryFiles registryFiles, QString programFolder);

    RunState run;
    MediaPlaces media = MediaPlaces::system(); // where disks come and go (tests put their own)
    // The file systems mounted now, read afresh at each call (tests give their own).
    std::function<MountTable()> mounts = [] { return MountTable(); };
    // What kind of medium a mount lies on, and the media's labels (tests give their own).
    BlockDeviceInfo blockDevices;
    std::shared_ptr<VolumeLabelWriter> labelWriter = std::make_shared<UDisks2LabelWriter>();
    DontSayList dontSay; // files whose failures are counted but not reported

private:
    int showMessage(const MessageRequest& request) override;
};
