// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace kalivue {

// The General MIDI SoundFont to hand to the MIDI synthesizer: the first
// readable file among `candidates`, then any readable "*.sf2" in the folders
// of `folders` (name order). Empty when none is found. Links are followed, so
// a link that points nowhere is skipped.
std::string FindSoundFont(const std::vector<std::string>& candidates, const std::vector<std::string>& folders);

// The same search over the places Debian installs SoundFonts to.
std::string FindSoundFont();

}  // namespace kalivue
