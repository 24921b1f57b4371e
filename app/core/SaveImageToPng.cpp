#include <string>

#include "app/core/DropPipeline.h"
#include "platform/Exceptions.h"

namespace talvo {

namespace {
constexpr const char* kPngOutputUnavailable = "PNG output is not available yet";
}  // namespace

// Placeholder until the PNG writer lands.
void DropPipeline::SaveImageToPng(const std::string& path) {
  (void)path;
  throw Exception(kPngOutputUnavailable);
}

}  // namespace talvo
