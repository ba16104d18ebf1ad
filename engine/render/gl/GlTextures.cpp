#include "engine/render/gl/GlTextures.h"

#include <stb/stb_image.h>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/TextureImage.h"

namespace engine::gl {

Textures::~Textures() {
  for (auto& [n, e] : byName_) glDeleteTextures(1, &e.id);
  for (auto& [n, e] : srgbByName_) glDeleteTextures(1, &e.id);
}

GLuint Textures::load(const std::string& name, bool srgb) {
  auto& table = srgb ? srgbByName_ : byName_;
  auto it = table.find(name);
  if (it != table.end()) return it->second.id;
  TextureImage img;
  if (const TextureImage* runtime = TextureStore::instance().find(name)) {
    img = *runtime;
  } else if (!proceduralTexture(name, img)) {
    std::string file = SceneLoader::contentDir() + "/textures/" + name + ".png";
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (data) {
      img.width = w;
      img.height = h;
      img.rgba.assign(data, data + w * h * 4);
      stbi_image_free(data);
    } else {
      log_info("renderer: no texture named " + quoteText(name) + "; drawing it white");
      proceduralTexture("white", img);
    }
  }
  Entry e;
  e.w = img.width;
  e.h = img.height;
  glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  table[name] = e;
  return e.id;
}

void Textures::size(const std::string& name, int& w, int& h) {
  get(name);
  // get() has just made sure the entry exists, so this lookup doesn't insert an empty one.
  auto& e = byName_[name];
  w = e.w;
  h = e.h;
}

}  // namespace engine::gl
