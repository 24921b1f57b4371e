#pragma once
// The PNG encoder and decoder streams.
#include "png/DUVOZAWriteStream.h"
#include "png/DUVOZAReadStream.h"
