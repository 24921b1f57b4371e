// Compiled in one library's include context with one header of another layer
// (TALVO_LAYER_PROBE_HEADER): it must compile for a layer below the library
// and fail to find the header for a layer above it.
#include TALVO_LAYER_PROBE_HEADER

int main() { return 0; }
