#pragma once
// Read-side stream bases (filled in with the decoder).
