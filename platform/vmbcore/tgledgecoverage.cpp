// Runs edge drawing through one GLSL program per GL context. tglBeginEdgeCoverage finds the
// current context's program, building it when it is absent or stale, hands back the program that
// was in use and sets the smoothing uniform; tglEndEdgeCoverage puts the earlier one back, so it
// belongs after a begin that returned true. The programs sit in one map shared by all threads
// under a mutex, keyed by the context current on the calling thread.
#define GL_GLEXT_PROTOTYPES 1
#include "tgledgecoverage.h"

#include <EGL/egl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

const char *const kVertexSource =
    "#version 120\n"
    "attribute vec4 edge;\n"
    "varying vec4 e;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  gl_FrontColor = gl_Color;\n"
    "  e = edge;\n"
    "}\n";

// side settles ties on the edge. With radius 10 and half width 2, fragments at 8 and at 12 are
// both at distance 2; side is 2 at the first, which is kept, and -2 at the second, which is
// dropped.
const char *const kFragmentSource =
    "#version 120\n"
    "uniform bool smoothEdges;\n"
    "varying vec4 e;\n"
    "void main() {\n"
    "  float spine = length(e.xy);\n"
    "  float distance = abs(spine - e.w);\n"
    "  float side = e.w > 0.0 ? e.w - spine : e.x + e.y;\n"
    "  bool inside = distance < e.z - 0.001 || (distance < e.z + 0.001 && side > 0.0);\n"
    "  float coverage = smoothEdges ? clamp(e.z + 0.5 - distance, 0.0, 1.0)\n"
    "                               : (inside ? 1.0 : 0.0);\n"
    "  if (coverage <= 0.0) discard;\n"
    "  gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * coverage);\n"
    "}\n";

struct Program {
  GLuint id = 0;
  GLint smooth = -1;  // the uniform's location
};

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

Program build() {
  GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
  GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentSource);
  Program program;
  if (vertex && fragment) {
    program.id = glCreateProgram();
    glAttachShader(program.id, vertex);
    glAttachShader(program.id, fragment);
    // Attribute bindings take effect at link time, so this must come before glLinkProgram.
    glBindAttribLocation(program.id, kEdgeAttribute, "edge");
    glLinkProgram(program.id);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program.id);
      program.id = 0;
    } else {
      program.smooth = glGetUniformLocation(program.id, "smoothEdges");
    }
  }
  // A shader attached to a living program is only marked here and goes when that program is
  // deleted.
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  return program;
}

// Whether the id is still our program: a context made later at the same
// address may hold another program under it, or none.
bool isOurs(GLuint program) {
  if (!glIsProgram(program)) return false;
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked && glGetAttribLocation(program, "edge") == GLint(kEdgeAttribute) &&
         glGetUniformLocation(program, "smoothEdges") >= 0;
}

// The programs of the contexts, by EGL and GLX context.
using Programs = std::map<std::pair<void *, void *>, Program>;

std::mutex &programsMutex() {
  static auto *mutex = new std::mutex();
  return *mutex;
}

// Allocated once and not deleted, so calls made during static destruction still find the map.
Programs &programs() {
  static auto *programs = new Programs();
  return *programs;
}

// The program of the current context.
Program current() {
  const std::pair<void *, void *> context{eglGetCurrentContext(), glXGetCurrentContext()};
  if (!context.first && !context.second) return {};
  std::lock_guard<std::mutex> lock(programsMutex());
  Programs &programs = ::programs();
  auto it = programs.find(context);
  // A stored id of 0 records a failed build and is returned as it is, so a context that can't run
  // the program doesn't compile again on each call.
  if (it != programs.end() && (it->second.id == 0 || isOurs(it->second.id))) return it->second;
  return programs[context] = build();
}

}  // namespace

bool tglBeginEdgeCoverage(bool smooth, GLint &previous) {
  const Program program = current();
  if (!program.id) return false;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(program.id);
  glUniform1i(program.smooth, smooth ? 1 : 0);
  return true;
}

void tglEndEdgeCoverage(GLint previous) { glUseProgram(GLuint(previous)); }

void tglForgetEdgeCoverage(void *context) {
  std::lock_guard<std::mutex> lock(programsMutex());
  // The caller passes one pointer without saying its kind, so either half of the key may match.
  std::erase_if(programs(), [&](const auto &entry) {
    return entry.first.first == context || entry.first.second == context;
  });
}

std::size_t tglEdgeCoveragePrograms() {
  std::lock_guard<std::mutex> lock(programsMutex());
  return programs().size();
}
