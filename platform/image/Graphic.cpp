/*
 * Holds the default TGraphic behaviour. Assignment asks the source to copy itself, equality
 * compares the bytes each graphic saves, files go through streams, clipboard formats are refused,
 * and changes set Modified and fire OnChange.
 */
#include "platform/image/Graphic.h"

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"

namespace talvo {

// If the source class does not override AssignTo, the base AssignTo throws EConvertError.
void TGraphic::Assign(const TGraphic& source) { source.AssignTo(*this); }

void TGraphic::AssignTo(TGraphic& dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

bool TGraphic::Equals(const TGraphic& other) const {
  if (ClassName() != other.ClassName()) return false;
  // Two empty graphics are equal, and an empty one never equals a non-empty one.
  if (Empty() || other.Empty()) return Empty() == other.Empty();
  TMemoryStream mine;
  TMemoryStream theirs;
  // SaveToStream is not const, so both graphics are cast to call it.
  const_cast<TGraphic&>(*this).SaveToStream(mine);
  const_cast<TGraphic&>(other).SaveToStream(theirs);
  return mine.Bytes() == theirs.Bytes();
}

const TPalette& TGraphic::Palette() const {
  static const TPalette kNone;
  return kNone;
}

void TGraphic::SetPalette(const TPalette&) {}

void TGraphic::SetTransparent(bool value) {
  // Changed fires only when the flag really changes.
  if (value != transparent_) {
    transparent_ = value;
    Changed();
  }
}

void TGraphic::LoadFromFile(const std::string& path) {
  TFileStream stream(path, TFileStream::Mode::OpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& path) {
  // The save is written through WriteFileAtomically.
  WriteFileAtomically(path, [this](TStream& out) { SaveToStream(out); });
}

void TGraphic::LoadFromClipboardFormat(std::uint16_t, const std::vector<std::uint8_t>&, const TPalette&) {
  throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(std::uint16_t&, std::vector<std::uint8_t>&, TPalette&) {
  throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream& stream) { SaveToStream(stream); }

void TGraphic::Changed() {
  Modified = true;
  if (OnChange) OnChange(*this);
}

}  // namespace talvo
