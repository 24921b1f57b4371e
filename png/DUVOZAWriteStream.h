#pragma once
// Encoder side (filled in with the encoder).
