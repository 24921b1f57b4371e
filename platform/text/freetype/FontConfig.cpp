/*
 * Looks up font files by family name and weight through fontconfig. LookupConfig holds a private
 * configuration built once from the system's fonts plus the program's alias XML, and each match
 * runs under its mutex. FindFontFile asks it for the requested family and retries with sans-serif.
 * From the match it reads the file, face index, family and whether bold must be synthesised.
 * InstallFontAliases loads the same aliases into fontconfig's current configuration, once per
 * process.
 */
#include "platform/text/freetype/FontConfig.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

#include "platform/Exceptions.h"
#include "platform/FontConfigAliases.h"
#include "platform/text/FontSetup.h"

namespace talvo {
namespace {

// These deleters let unique_ptr release fontconfig objects on every return path, including the
// early nullptr returns in Match.
struct FcConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

constexpr const char* kGenericFamily = "sans-serif";

const FcChar8* FcText(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

bool AddAliases(FcConfig* config) {
  // A null configuration counts as failure, so no alias is parsed into it.
  return config != nullptr && FcConfigParseAndLoadFromMemory(config, FcText(kFontAliasesXml), FcTrue) == FcTrue;
}

std::string PatternString(const FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // An absent object or a null value yields an empty string, which Match treats as having no
  // usable file.
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

int PatternInteger(const FcPattern* pattern, const char* object, int fallback) {
  int value = fallback;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool PatternBool(const FcPattern* pattern, const char* object) {
  FcBool value = FcFalse;
  return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch && value == FcTrue;
}

// The system configuration and fonts plus our aliases, built once for the
// process and private to the drawing surface (a toolkit that replaces
// fontconfig's current configuration cannot take the aliases away from it).
class LookupConfig {
 public:
  static LookupConfig& Instance() {
    static LookupConfig instance;
    return instance;
  }

  // Builds a pattern for an upright, scalable face of the family at regular or bold weight. It
  // applies the configuration's substitutions (aliases included) and the defaults, then takes
  // fontconfig's best match. A match without a file path counts as none.
  FcPatternPtr Match(const std::string& family, bool bold) {
    // One configuration serves every thread, so each lookup holds the lock.
    const std::lock_guard lock(mutex_);
    if (!config_) return nullptr;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, FcText(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (FcConfigSubstitute(config_.get(), pattern.get(), FcMatchPattern) != FcTrue) return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(config_.get(), pattern.get(), &result));
    if (result != FcResultMatch || PatternString(match.get(), FC_FILE).empty()) return nullptr;
    return match;
  }

 private:
  // If loading fails, config_ stays null and every Match returns nullptr, so FindFontFile throws
  // kNoFontFound.
  LookupConfig() : config_(FcInitLoadConfigAndFonts()) { AddAliases(config_.get()); }

  std::mutex mutex_;
  FcConfigPtr config_;
};

}  // namespace

TFontFile FindFontFile(const std::string& name, bool bold) {
  auto& lookup = LookupConfig::Instance();
  // An unknown family still gets fontconfig's nearest face. The sans-serif retry covers a lookup
  // that failed outright.
  FcPatternPtr match = lookup.Match(name.empty() ? kGenericFamily : name, bold);
  if (!match) match = lookup.Match(kGenericFamily, bold);
  if (!match) throw Exception(kNoFontFound);
  TFontFile file;
  file.Path = PatternString(match.get(), FC_FILE);
  file.FaceIndex = PatternInteger(match.get(), FC_INDEX, 0);
  file.Family = PatternString(match.get(), FC_FAMILY);
  // Bold is synthesised when the match is flagged for emboldening or its weight is below demibold,
  // for example a family that has only a regular face.
  file.SyntheticBold = bold && (PatternBool(match.get(), FC_EMBOLDEN) ||
                                PatternInteger(match.get(), FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD);
  return file;
}

bool InstallFontAliases() {
  // The function-local static runs AddAliases once, even when several threads make the first call
  // together; every later call returns that first result.
  static const bool installed = AddAliases(FcConfigGetCurrent());
  return installed;
}

}  // namespace talvo
