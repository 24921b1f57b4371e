#include <cstdio>

#include "Commands.h"

// Placeholder until the codec side of this command lands.
namespace talvo::tool {

int RunDecode(const Arguments&) {
  std::fputs("talvo-png: decode is not available yet\n", stderr);
  return 1;
}

}  // namespace talvo::tool
