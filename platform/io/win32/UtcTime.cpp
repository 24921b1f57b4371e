/*
 * Breaks a time_t into UTC calendar fields using gmtime_s.
 */
#include "platform/io/UtcTime.h"

namespace talvo {

std::tm UtcCalendarTime(std::time_t t) {
  std::tm utc{};
  gmtime_s(&utc, &t);
  return utc;
}

}  // namespace talvo
