// The glTF reader's code, built once here from Debian's header: without file
// access (a model is read from memory, data in other files is refused) and
// without its own picture decoder (ModelData hands pictures to decodeImage).
// The writer's code needs <fstream> even without file access.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "engine/render/TinyGltfConfig.h"
