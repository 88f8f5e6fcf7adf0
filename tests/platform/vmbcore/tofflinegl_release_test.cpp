// The offscreen context deleted for a new one (a closed scene's driver
// storage given back): buffers made before draw and read as before, the
// objects of the old context are gone, and nothing changes while a buffer
// is current.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tgl.h"
#include "tofflinegl.h"

namespace {

// Fills the buffer blue with a red square over its lower left quarter and
// reads back the pixels at (1, 1) and (6, 6) as 0xRRGGBB.
std::vector<uint32_t> drawSquare(TOfflineGL &gl) {
  gl.clear(0, 0, 255, 255);
  gl.initMatrix();
  glColor3f(1, 0, 0);
  tglFillRect(TRectD(0, 0, gl.getLx() / 2.0, gl.getLy() / 2.0));
  std::vector<uint8_t> pixels(size_t(gl.getLx()) * gl.getLy() * 4);
  gl.readPixels(pixels.data(), gl.getLx());
  auto at = [&](int x, int y) {
    const uint8_t *p = &pixels[(size_t(y) * gl.getLx() + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  return {at(1, 1), at(6, 6)};
}

// A texture made in the context of the buffer; whether it still exists.
GLuint makeTexture(TOfflineGL &gl) {
  gl.makeCurrent();
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  TOfflineGL::doneCurrent();
  return id;
}

bool textureExists(TOfflineGL &gl, GLuint id) {
  gl.makeCurrent();
  const bool exists = glIsTexture(id) == GL_TRUE;
  TOfflineGL::doneCurrent();
  return exists;
}

const std::vector<uint32_t> Square = {0xff0000, 0x0000ff};

}  // namespace

TEST(TOfflineGLRelease, BuffersMadeBeforeDrawInTheNewContext) {
  TOfflineGL own(TDimension(8, 8));
  TOfflineGL *stock = TOfflineGL::getStock(TDimension(8, 8));
  auto gone = std::make_unique<TOfflineGL>(TDimension(8, 8));
  ASSERT_EQ(drawSquare(own), Square);
  const GLuint texture = makeTexture(own);
  ASSERT_TRUE(textureExists(own, texture));

  TOfflineGL::releaseDriverMemory();
  EXPECT_FALSE(textureExists(own, texture)) << "the old context's objects went with it";
  EXPECT_EQ(drawSquare(own), Square);
  EXPECT_EQ(drawSquare(*stock), Square);
  gone.reset();  // its buffers went with the old context
  TOfflineGL fresh(TDimension(8, 8));
  EXPECT_EQ(drawSquare(fresh), Square);
  EXPECT_EQ(drawSquare(own), Square);
}

TEST(TOfflineGLRelease, NothingChangesWhileABufferIsCurrent) {
  TOfflineGL gl(TDimension(8, 8));
  const GLuint texture = makeTexture(gl);
  gl.makeCurrent();
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  TOfflineGL::releaseDriverMemory();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  // The drawing goes on in the same buffer.
  uint8_t pixel[8 * 8 * 4];
  gl.readPixels(pixel, 8);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_TRUE(textureExists(gl, texture));
}
