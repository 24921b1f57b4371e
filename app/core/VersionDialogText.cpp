/*
 * Builds the about dialog's version label by putting the fixed prefix before the version text.
 */
#include "app/core/VersionDialogText.h"

namespace talvo {

std::string VersionCaption(const std::string& version) { return kVersionPrefix + version; }

}  // namespace talvo
