// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>
#include <string>

#include <QSize>

#include "pictures/DecodedPicture.h"

namespace kalivue {

// Decodes `path` (bytes as the file system has them) to exactly `target`
// device pixels; the first bytes choose the decoder, the extension only
// when they show no known format. Never throws: a picture that cannot be
// decoded at all gives a null image; a damaged one gives what decoded. Safe
// on any thread. `cancel` is polled often; once it is set the result is
// thrown away.
DecodedPicture DecodePicture(const std::string& path, QSize target, const std::atomic<bool>* cancel = nullptr);

// The same over bytes in memory (fuzzers, tests); they must stay valid
// during the call only.
DecodedPicture DecodePictureBytes(std::span<const unsigned char> bytes, QSize target,
                                  const std::atomic<bool>* cancel = nullptr);

}  // namespace kalivue
