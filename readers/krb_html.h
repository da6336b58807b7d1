// SPDX-License-Identifier: MIT
// The keymap of a configuration file as one self-contained HTML page.
#pragma once

#include <string>

#include "krb_image.h"

namespace krbdump {

// A page that draws a keyboard for every modifier layer of every table that
// has bindings: each key with its command, prefix keys linked to their
// sub-table's keyboards, free keys marked. `name` is the file's name as the
// user gave it. Needs no script, style sheet or font from elsewhere.
std::string HtmlPage(const std::string& name, const Image& image);

}  // namespace krbdump
