#include <cstdio>

#include "Commands.h"

// Placeholder until the codec side of this command lands.
namespace talvo::tool {

int RunEncode(const Arguments&) {
  std::fputs("talvo-png: encode is not available yet\n", stderr);
  return 1;
}

}  // namespace talvo::tool
