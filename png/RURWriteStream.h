#pragma once
// Write-side stream bases (filled in with the encoder).
