// The picture decoder compiled into the fuzzer itself, so libFuzzer sees its
// branches (the system's shared stb library carries no coverage marks).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
