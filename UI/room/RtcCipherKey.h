#pragma once

// Key and initialisation vector of the RTC credential cipher (AES-128-CBC). The service
// encrypts with the same values; the local stand-in service reads them from this file,
// so keep each on one line in this form.
inline constexpr char kRtcCipherKey[] = "k0rvoLive64$rtc#";
inline constexpr char kRtcCipherIv[] = "4301864209375516";

static_assert(sizeof(kRtcCipherKey) == 17, "the key is 16 ASCII characters");
static_assert(sizeof(kRtcCipherIv) == 17, "the IV is 16 decimal digits");
