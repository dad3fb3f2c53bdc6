// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace kalivue {

// The remote's page for phones: one self-contained HTML document.
std::string_view RemotePageHtml();

}  // namespace kalivue
