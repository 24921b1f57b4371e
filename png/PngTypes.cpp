/*
 * Builds the tIME record from the system clock, broken down in UTC through UtcCalendarTime.
 */
#include "png/PngTypes.h"

#include <chrono>
#include <ctime>

#include "platform/io/UtcTime.h"

namespace talvo {

TPngTimeRecord CurrentUtcTimeRecord() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm utc = UtcCalendarTime(now);
  TPngTimeRecord t;
  // std::tm counts years from 1900 and months from 0, hence the offsets; a tm_mon of 0 becomes
  // Month 1.
  t.Year = static_cast<std::uint16_t>(utc.tm_year + 1900);
  t.Month = static_cast<std::uint8_t>(utc.tm_mon + 1);
  t.Day = static_cast<std::uint8_t>(utc.tm_mday);
  t.Hour = static_cast<std::uint8_t>(utc.tm_hour);
  t.Minute = static_cast<std::uint8_t>(utc.tm_min);
  t.Second = static_cast<std::uint8_t>(utc.tm_sec);
  return t;
}

}  // namespace talvo
