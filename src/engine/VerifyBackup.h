#pragma once

class AppContext;

// Checks every copy on the run's verification list against its source (content by MD5, packed copies
// unpacked). A problem becomes a message-window row with the file attached and counts as a failed file,
// unless the file is on the do-not-notify list. A list that is damaged or cut short ends the check with a
// critical message naming the list (an error of the run) in place of the summary. The text of the record
// being checked is written to "qvsafe.log" in the temporary folder, so a crash there names the file.
void verifyLastBackup(AppContext& ctx);
