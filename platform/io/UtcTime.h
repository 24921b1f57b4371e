#pragma once
// Calendar time in UTC, thread-safe on every system.
#include <ctime>

namespace talvo {

// The broken-down UTC time of t.
std::tm UtcCalendarTime(std::time_t t);

}  // namespace talvo
