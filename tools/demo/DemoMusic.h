// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace kalivue::demo {

// "Promenade": a gentle piece of about fifty seconds for piano, strings and
// bass, as a standard MIDI file (format 1, three tracks). It ends on the
// tonic at a bar line, so it loops without a seam.
std::vector<uint8_t> ComposeDemoMusic();

}  // namespace kalivue::demo
