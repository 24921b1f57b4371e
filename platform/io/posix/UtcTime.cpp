/*
 * Converts a time_t to broken-down UTC with the reentrant gmtime_r.
 */
#include "platform/io/UtcTime.h"

namespace talvo {

std::tm UtcCalendarTime(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  return utc;
}

}  // namespace talvo
