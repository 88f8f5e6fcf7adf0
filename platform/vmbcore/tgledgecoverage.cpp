#define GL_GLEXT_PROTOTYPES 1
#include "tgledgecoverage.h"

#include <EGL/egl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

const char *const kVertexSource =
    "#version 120\n"
    "attribute vec2 edge;\n"
    "varying vec2 e;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  gl_FrontColor = gl_Color;\n"
    "  e = edge;\n"
    "}\n";

const char *const kFragmentSource =
    "#version 120\n"
    "varying vec2 e;\n"
    "void main() {\n"
    "  float coverage = clamp(e.y + 0.5 - abs(e.x), 0.0, 1.0);\n"
    "  gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * coverage);\n"
    "}\n";

// Names our program, so an id found again in a context made later at the
// same address is not taken for it.
const char kLabel[] = "kov edge coverage";

GLuint compile(GLenum kind, const char *source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  glDeleteShader(shader);
  return 0;
}

GLuint build() {
  GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
  GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentSource);
  GLuint program = 0;
  if (vertex && fragment) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kEdgeAttribute, "edge");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program);
      program = 0;
    } else {
      glObjectLabel(GL_PROGRAM, program, -1, kLabel);
    }
  }
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  return program;
}

bool isOurs(GLuint program) {
  if (!glIsProgram(program)) return false;
  char label[sizeof kLabel + 1] = {};
  glGetObjectLabel(GL_PROGRAM, program, sizeof label, nullptr, label);
  return std::strcmp(label, kLabel) == 0;
}

}  // namespace

GLuint tglEdgeCoverageProgram() {
  static std::mutex mutex;
  static std::map<std::pair<void *, void *>, GLuint> programs;  // per context
  const std::pair<void *, void *> context{eglGetCurrentContext(), glXGetCurrentContext()};
  if (!context.first && !context.second) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = programs.find(context);
  if (it != programs.end() && (it->second == 0 || isOurs(it->second))) return it->second;
  GLuint program = build();
  programs[context] = program;
  return program;
}
