// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace kalivue {

// Takes out of one folder's bare names each clip that is the moving half of
// a Live Photo whose still is among them: the still's slide plays it. The
// others keep their order. Costs a hash of the names' stems; the pairing
// rule itself is asked only of names that share a stem.
void DropLivePhotoClips(std::vector<std::string>& names);

}  // namespace kalivue
