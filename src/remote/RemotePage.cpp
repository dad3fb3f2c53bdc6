// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemotePage.h"

#include "RemotePageHtml.h"

namespace kalivue {

// sizeof needs the bytes declared as an array, not a pointer.
std::string_view RemotePageHtml() { return {kRemotePageBytes, sizeof kRemotePageBytes}; }

}  // namespace kalivue
