// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemotePage.h"

namespace kalivue {

std::string_view RemotePageHtml() { return "<!DOCTYPE html><html lang=\"fr\"><title>Kalivue</title></html>\n"; }

}  // namespace kalivue
