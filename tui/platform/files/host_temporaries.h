// The temporary files of a safe save on the host: made in a directory held open,
// locked (flock) from their creation for as long as they are open, nameless where
// the file system and /proc allow it, and removed when a save that died left them.
#pragma once

#include <string>

namespace tui::platform {

// Creates a new file in Dir, locked, and picks a name for it: Prefix and six
// letters or digits. Nameless (Named false: the name is given by LinkNameless) where
// TryNameless and the host allow, else created under a name no entry has, which is
// checked to be still the file's once it is locked (a clean-up running beside may
// have taken it between the two). Error is the errno of a failure.
bool CreateLockedTemporary(int dir, const std::string& prefix, bool tryNameless, int& fd, std::string& name,
                           bool& named, int& error);
// Gives the nameless file Fd the name Name in Dir, or another of its kind (Name
// then says which) where that one is taken.
bool LinkNameless(int fd, int dir, std::string& name, int& error);
// Removes from Dir every file of the pattern Prefix + six letters or digits (of any
// temporary file's, where Prefix is empty) that a save which died left: an ordinary
// file of this program's user, with one name, that no open file holds locked. The
// errno of the first removal that failed, or 0.
int RemoveStale(int dir, const std::string& prefix);

}  // namespace tui::platform
