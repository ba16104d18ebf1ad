// A linked OpenGL shader program with cached uniform locations.
#pragma once

#include <GL/glew.h>

#include <string>
#include <unordered_map>

#include "engine/render/Matrix4.h"

namespace engine::gl {

class Shader {
 public:
  Shader() = default;
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Compiles and links; false with the compiler's message in `error`.
  bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
  void use() const { glUseProgram(program_); }
  GLuint id() const { return program_; }
  GLint loc(const char* name);

  void set(const char* name, int v) { glUniform1i(loc(name), v); }
  void set(const char* name, float v) { glUniform1f(loc(name), v); }
  void set(const char* name, float x, float y) { glUniform2f(loc(name), x, y); }
  void set(const char* name, float x, float y, float z) { glUniform3f(loc(name), x, y, z); }
  void set(const char* name, float x, float y, float z, float w) { glUniform4f(loc(name), x, y, z, w); }
  void set(const char* name, const Matrix4& m) { glUniformMatrix4fv(loc(name), 1, GL_FALSE, m.m); }

 private:
  GLuint program_ = 0;                            // GL program name, 0 = none
  std::unordered_map<std::string, GLint> locs_;   // uniform name -> location
};

}  // namespace engine::gl
