// Damaged input ends cleanly: every truncation and every single-byte change of
// small conformance images either decodes or raises one of the platform's
// exceptions; nothing else escapes (and sanitizer builds see no bad access).
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "png/read/PngReadStream.h"
#include "support/TestSupport.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;

// Decodes fully and header-only; fails the test on any foreign exception.
void ExpectCleanEnd(const Bytes& file, const std::string& what) {
  try {
    TDUVOZA picture;
    test::Decode(file, picture);
    if (!picture.Empty()) {
      EXPECT_GT(picture.Bitmap().RowBytes(), 0) << what;
    }
  } catch (const Exception&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
  }
  try {
    TMemoryStream stream(file);
    TDUVOZAReadStream decoder;
    decoder.ReadFromStream(nullptr, stream, 0);
  } catch (const Exception&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << " (header only): " << e.what();
  }
}

const char* const kSmallImages[] = {"basn0g01.png", "basi3p02.png", "basi0g16.png", "basn4a08.png",
                                    "tbbn3p08.png", "s01i3p01.png", "basi6a16.png"};

TEST(DecoderCorruption, EveryTruncationEndsCleanly) {
  for (const char* name : kSmallImages) {
    const Bytes file = test::ReadWholeFile(test::PngSuiteDir() / name);
    for (std::size_t size = 0; size < file.size(); ++size)
      ExpectCleanEnd(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)),
                     std::string(name) + " cut at " + std::to_string(size));
  }
}

TEST(DecoderCorruption, EverySingleByteChangeEndsCleanly) {
  for (const char* name : kSmallImages) {
    const Bytes file = test::ReadWholeFile(test::PngSuiteDir() / name);
    for (std::size_t at = 8; at < file.size(); ++at) {
      for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        Bytes damaged = file;
        damaged[at] ^= flip;
        ExpectCleanEnd(damaged, std::string(name) + " byte " + std::to_string(at));
      }
    }
  }
}

}  // namespace
}  // namespace talvo
