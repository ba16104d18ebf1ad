/*
 * Builds GL programs from a vertex and a fragment source and finds their uniforms by name. build()
 * sends both sources through compile(), links them and keeps the program only when linking
 * succeeds. loc(), which every set() overload goes through, asks GL once per name and answers from
 * its map afterwards.
 */
#include "engine/render/gl/GlShader.h"

#include <vector>

namespace engine::gl {

namespace {

GLuint compile(GLenum kind, const char* src, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The extra byte keeps the buffer non-empty and zero-terminated even when the reported log
    // length is 0.
    std::vector<char> log(len + 1);
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

Shader::~Shader() {
  if (program_) glDeleteProgram(program_);
}

bool Shader::build(const char* vs, const char* fs, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return false;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, v);
  glAttachShader(program_, f);
  glLinkProgram(program_);
  // GL only flags attached shaders for deletion; they go when the program does.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(len + 1);
    glGetProgramInfoLog(program_, len, nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  return true;
}

GLint Shader::loc(const char* name) {
  auto it = locs_.find(name);
  if (it != locs_.end()) return it->second;
  GLint l = glGetUniformLocation(program_, name);
  // A name the program lacks is cached as -1, a location glUniform* calls silently ignore.
  locs_.emplace(name, l);
  return l;
}

}  // namespace engine::gl
