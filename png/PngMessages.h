/*
 * Holds the fixed English texts the PNG encoder and decoder put into their exceptions, one
 * constant per failure, each starting with the stage that raised it.
 */
#pragma once
// Fixed messages of the PNG codec's exceptions.

namespace talvo::messages {

// The allowed range appears only inside the text; this constant carries no limits of its own.
inline constexpr const char* kPngIDATSizeParam = "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr const char* kPngWriteError = "Write Image (PNG): Write Error";
// Used when a write is given an image with nothing to encode.
inline constexpr const char* kPngEmptyImage = "Write Image (PNG): Empty Image";

// Decoder.
inline constexpr const char* kPngNotPngFormat = "PNG LoadStream: Not PNG Format";
// Used when the compressed image data cannot be inflated.
inline constexpr const char* kPngErrorZlib = "PNG LoadStream: Error ZLIB";
inline constexpr const char* kPngTwoHeaders = "Read Header(PNG): appear two IHDR";
inline constexpr const char* kPngErrorColorType = "Read Header(PNG): Error ColorType";
inline constexpr const char* kPngErrorCompression = "Read Header(PNG): not support Compression";
inline constexpr const char* kPngErrorFilter = "Read Header(PNG): not supprt Filter";
inline constexpr const char* kPngErrorInterlace = "Read Header(PNG): not interlace type";
// The grey and general bit-depth checks keep two separate constants, although their texts differ
// only in letter case.
inline constexpr const char* kPngErrorGreyBitdepth = "Read Header(PNG): Error Bitdepth";
inline constexpr const char* kPngErrorBitDepth = "Read Header(PNG): Error BitDepth";
inline constexpr const char* kPngErrorGreyAlphaDepth = "Read Header(PNG): not Use AlphaChannel";
inline constexpr const char* kPngErrorHeaderLength = "Read Header(PNG): Error IHDR Length";
// The two checks on the declared dimensions get separate texts.
inline constexpr const char* kPngErrorImageSize = "Read Header(PNG): Error Image Size";
inline constexpr const char* kPngImageTooLarge = "Read Header(PNG): Image Too Large";
// Used when image data comes before any header chunk.
inline constexpr const char* kPngDataBeforeHeader = "Read Header(PNG): IDAT before IHDR";
inline constexpr const char* kPngReadImageError = "Read Image (PNG): Read Error";

}  // namespace talvo::messages
