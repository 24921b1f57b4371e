#pragma once
// Fixed messages of the PNG codec's exceptions.

namespace talvo::messages {

inline constexpr const char* kPngIDATSizeParam = "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr const char* kPngWriteError = "Write Image (PNG): Write Error";
inline constexpr const char* kPngLoadNotAvailable = "Read PNG: not available";

}  // namespace talvo::messages
