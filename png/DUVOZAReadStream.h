#pragma once
// Decoder side (filled in with the decoder).
