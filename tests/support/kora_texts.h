// SPDX-License-Identifier: MIT
// What the compiler prints that does not depend on the script: its banner
// and usage text (the compiler's own constants), and the summary line's
// elapsed time, which tests compare masked.
#pragma once

#include <string>
#include <string_view>

#include "kora/driver.h"

namespace kora_test {

inline const std::string kBannerText = kora::kBanner;
inline const std::string kUsageText = kora::kUsage;

// The text with every elapsed time of a summary line ("0.05 sec.",
// "1 min 0.05 sec.", "1 hr 2.50 sec.") written as "T sec.".
std::string MaskTime(std::string_view text);

}  // namespace kora_test
