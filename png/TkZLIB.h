#pragma once
// Row filtering and unfiltering, and the glue to zlib's deflate and inflate.
#include "png/TkZLIBDeflate.h"
#include "png/TkZLIBInflate.h"
