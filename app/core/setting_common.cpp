#include "app/core/setting_common.h"
