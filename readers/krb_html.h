// SPDX-License-Identifier: MIT
// The keymap of a configuration file as one self-contained HTML page.
#pragma once

#include <string>

#include "krb_image.h"

namespace krbdump {

// A page that draws a keyboard for every modifier layer of every table that
// has bindings, each followed by the layer's bindings as a list: each key
// with its command, focusable and showing its whole binding, prefix keys
// linked to their sub-table, free keys outlined; then an index from each
// command and macro to its keys. Under 700 px the lists stand alone; the
// print is the lists. `name` is the file's name as the user gave it. Needs
// no script, style sheet or font from elsewhere.
std::string HtmlPage(const std::string& name, const Image& image);

}  // namespace krbdump
