#pragma once
#include <string>

namespace orv::cam {

/// Where the local pipe `name` lives for the user running this program, the same for the page
/// and the companion: in the user's runtime folder ($XDG_RUNTIME_DIR, when it is a folder of
/// this user), else in $TMPDIR (or /tmp) with the user id appended. So one user's second copy
/// meets the first copy's pipes and another user's copy does not. An absolute name is used as
/// it is. (On Windows the name stays as given: Qt makes it a named pipe.)
std::string userPipePath(const std::string& name);

}  // namespace orv::cam
