#pragma once
// A drop whose save fails part of the way, as on a full disk, for the
// Windows suites: under wine the helper that drops runs with a file-size limit
// (support/win32/HelperProcess.h); Windows itself has no such limit.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "platform/io/Utf8Path.h"
#include "support/win32/HelperProcess.h"

namespace talvo::test {

inline constexpr const wchar_t* kDropJpegRole = L"drop-jpeg";
inline constexpr const wchar_t* kDropPngRole = L"drop-png";

// Drops source in a helper whose writes stop at limitBytes; answers 0 when the
// drop reported the one failed file, 1 for other messages, nothing when the
// helper could not start or died.
inline std::optional<int> DropWithFileSizeLimit(const std::filesystem::path& source, int format,
                                                std::uintmax_t limitBytes) {
  if (!StartHelperWithFileSizeLimit(format == 0 ? kDropJpegRole : kDropPngRole, source, limitBytes))
    return std::nullopt;
  return WaitForHelperResult(source);
}

// The helper's part; false when role is another.
inline bool ActOutDropRole(const HelperRole& role) {
  if (role.name != kDropJpegRole && role.name != kDropPngRole) return false;
  KirrunSetting setting;
  setting.format = role.name == kDropPngRole ? 1 : 0;
  RecordingSink sink;
  DropPipeline pipeline(setting, sink);
  pipeline.DropFiles({Utf8FromPath(role.path)});
  WriteHelperResult(role.path, sink.messages == std::vector<Message>{kFailed, kSomeFailed} ? 0 : 1);
  return true;
}

}  // namespace talvo::test
