// SPDX-License-Identifier: MIT
// The filters' Io on this system: file descriptors 0 and 1 and the heap.
#pragma once

#include "frame.h"

namespace filters {

struct SystemIo : Io {
  SystemIo();
};

}  // namespace filters
