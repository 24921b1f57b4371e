/*
 * Keeps a process-wide, mutex-guarded list of graphic factories keyed by lower-case extension,
 * plus a picture that owns one graphic. Loading resolves the extension to a factory through a copy
 * of that list, builds the graphic and loads into it before replacing the held one. Bitmap
 * converts the held graphic in place when it is of another class.
 */
#include "platform/image/Picture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "platform/Exceptions.h"
#include "platform/io/Utf8Path.h"

namespace talvo {
namespace {

std::string Normalise(const std::string& extension) {
  std::string ext = extension;
  // Only one leading dot is dropped, so ".png" and "PNG" both become "png".
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The registry of graphic classes by extension: the one piece of process-wide
// state of the picture container.
struct Registry {
  std::mutex mutex;
  std::vector<TFileFormat> formats;

  Registry() {
    // bmp is present from the first use of the registry; registering bmp again replaces this
    // entry.
    formats.push_back({"bmp", "Bitmaps", [] { return std::make_unique<TBitmap>(); }});
  }

  static Registry& Instance() {
    static Registry registry;
    return registry;
  }
};

}  // namespace

std::string LowerExtensionOf(const std::string& path) {
  // Only the file name is searched, so a dot in a folder name never counts: "a.b/Photo.PNG" gives
  // "png".
  const auto name = Utf8FromPath(PathFromUtf8(path).filename());
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Normalise(name.substr(dot));
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicFactory create) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  const auto ext = Normalise(extension);
  auto it =
      std::find_if(registry.formats.begin(), registry.formats.end(), [&](const auto& f) { return f.Extension == ext; });
  // Replacing keeps the entry's place in the list, so each extension appears at most once.
  if (it != registry.formats.end())
    *it = {ext, description, std::move(create)};
  else
    registry.formats.push_back({ext, description, std::move(create)});
}

void TPicture::UnregisterFileFormat(const std::string& extension) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  const auto ext = Normalise(extension);
  std::erase_if(registry.formats, [&](const auto& f) { return f.Extension == ext; });
}

std::vector<TFileFormat> TPicture::RegisteredFormats() {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  // Returns a copy, so callers iterate and run factories without holding the lock.
  return registry.formats;
}

bool TPicture::IsRegistered(const std::string& extension) {
  const auto ext = Normalise(extension);
  const auto formats = RegisteredFormats();
  return std::any_of(formats.begin(), formats.end(), [&](const auto& f) { return f.Extension == ext; });
}

void TPicture::LoadFromStream(TStream& stream, const std::string& name) {
  const auto ext = LowerExtensionOf(name);
  TGraphicFactory create;
  for (const auto& format : RegisteredFormats())
    if (format.Extension == ext) create = format.Create;
  if (!create) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  // graphic_ is replaced only after loading succeeds, so a load that throws leaves the old graphic
  // in place.
  auto graphic = create();
  graphic->LoadFromStream(stream);
  graphic_ = std::move(graphic);
}

void TPicture::LoadFromFile(const std::string& path) {
  // Checked before the file is opened, so an unknown extension raises without touching the file; a
  // path without an extension gives "(.)" in the message.
  if (LowerExtensionOf(path).empty() || !IsRegistered(LowerExtensionOf(path)))
    throw EInvalidGraphic("Unknown picture file extension (." + LowerExtensionOf(path) + ")");
  TFileStream stream(path, TFileStream::Mode::OpenRead);
  LoadFromStream(stream, path);
}

void TPicture::SaveToFile(const std::string& path) {
  if (!graphic_) throw EInvalidGraphic("Picture is empty");
  graphic_->SaveToFile(path);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }

TBitmap& TPicture::Bitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return *bitmap;
  auto bitmap = std::make_unique<TBitmap>();
  // Assign runs before graphic_ is replaced, so if it throws the old graphic stays; an empty
  // picture gets a new empty bitmap.
  if (graphic_) bitmap->Assign(*graphic_);
  graphic_ = std::move(bitmap);
  return static_cast<TBitmap&>(*graphic_);
}

}  // namespace talvo
