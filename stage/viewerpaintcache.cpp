// Renders pictures into textures through framebuffer objects and blits them to the framebuffer the
// caller has bound. draw and prepare use find and, on a miss, build; build, keepDrawn and
// startPicture get their target from open, which has acquire reuse or create one, while derive
// calls acquire itself. An Entry is a plain holder of GL names: copying it hands the names over,
// so the old copy has to leave the list or m_open without destroy. All kept pictures have one size
// and share a single depth and stencil buffer.
#define GL_GLEXT_PROTOTYPES 1
#include "viewerpaintcache.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>

namespace {

// Four bytes a pixel, as for GL_RGBA8. The cast comes first so that the product is formed in
// size_t and not in int: 1920 x 1080 gives 8294400.
std::size_t bytesOf(const TDimension &size) { return std::size_t(size.lx) * size.ly * 4; }

// Restores the framebuffer bindings of the caller.
struct FramebufferBindings {
  GLint draw = 0, read = 0;
  FramebufferBindings() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  }
  ~FramebufferBindings() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  }
};

}  // namespace

TViewerPaintCache::TViewerPaintCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}

// Makes no GL calls; the GL objects are deleted by release, which has to run while the context is
// still current.
TViewerPaintCache::~TViewerPaintCache() = default;

std::size_t TViewerPaintCache::getBytes() const {
  // The open picture takes memory before it is kept, so it counts. The shared depth and stencil
  // buffer does not.
  std::size_t n = hasOpenPicture() ? bytesOf(m_open.size) : 0;
  for (const Entry &e : m_entries) n += bytesOf(e.size);
  return n;
}

void TViewerPaintCache::setBudget(std::size_t bytes) {
  m_budget = bytes;
  std::size_t kept = getBytes();
  if (kept <= m_budget) return;
  // The open picture counts in kept but is not deleted here, so the total can stay above the
  // budget once the list is empty.
  while (kept > m_budget && !m_entries.empty()) {
    kept -= bytesOf(m_entries.back().size);
    destroy(m_entries.back());
    m_entries.pop_back();
  }
}

bool TViewerPaintCache::contains(std::uint64_t fingerprint, const TDimension &size) const {
  for (const Entry &e : m_entries)
    if (e.fingerprint == fingerprint && e.size == size) return true;
  return false;
}

TViewerPaintCache::Entry *TViewerPaintCache::find(std::uint64_t fingerprint, const TDimension &size) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->fingerprint == fingerprint && it->size == size) {
      // splice relinks the node without copying it, so pointers to entries stay valid. derive
      // relies on the found picture being at the front.
      m_entries.splice(m_entries.begin(), m_entries, it);
      return &m_entries.front();
    }
  return nullptr;
}

// One buffer is attached to every framebuffer, so its storage may change size only after acquire
// has destroyed the pictures of the old size. The error tested at the end belongs to these calls
// because acquire empties the error queue beforehand.
bool TViewerPaintCache::ensureDepthStencil(const TDimension &size) {
  if (m_depthStencil && m_depthStencilSize == size) return true;
  if (!m_depthStencil) glGenRenderbuffers(1, &m_depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.lx, size.ly);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  m_depthStencilSize = size;
  return glGetError() == GL_NO_ERROR;
}

void TViewerPaintCache::destroy(Entry &e) {
  if (e.framebuffer) glDeleteFramebuffers(1, &e.framebuffer);
  if (e.texture) glDeleteTextures(1, &e.texture);
  e.framebuffer = e.texture = 0;
}

bool TViewerPaintCache::acquire(const TDimension &size, Entry &entry, const Entry *keep) {
  if (m_unsupported || size.lx <= 0 || size.ly <= 0) return false;
  // Errors left by earlier GL code would otherwise be taken for a failure of the calls below and
  // turn the cache off.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Pictures of another window size are never shown again.
  if (hasOpenPicture() && m_open.size != size) dropPicture();
  for (auto it = m_entries.begin(); it != m_entries.end();)
    if (it->size != size) {
      destroy(*it);
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  if (!ensureDepthStencil(size)) {
    // From now on acquire fails at its first test, so the GL calls are not tried again.
    m_unsupported = true;
    return false;
  }
  // Room for one more: the least recently used picture is drawn over.
  const std::size_t each = bytesOf(size);
  entry = Entry();
  const std::size_t count = m_entries.size() + 1 + (hasOpenPicture() ? 1 : 0);
  // At most one picture is taken over. With a budget of 201326592 bytes and pictures of 1920 x
  // 1080, 24 pictures take 199065600 bytes and a 25th would not fit, so the last entry is reused.
  // When the list is empty or its last entry is keep, a new picture is made even past the budget.
  if (!m_entries.empty() && &m_entries.back() != keep && count * each > m_budget) {
    entry = m_entries.back();
    m_entries.pop_back();
  }
  // A reused entry already has its texture and attachments in this size, as other sizes were
  // destroyed above. Its fingerprint and exact flag are still the old ones until open or derive
  // overwrites them.
  if (entry.texture) return true;
  FramebufferBindings saved;
  glGenTextures(1, &entry.texture);
  GLint boundTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.lx, size.ly, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
  glGenFramebuffers(1, &entry.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    destroy(entry);
    m_unsupported = true;
    return false;
  }
  return true;
}

bool TViewerPaintCache::open(std::uint64_t fingerprint, const TDimension &size, Entry &entry) {
  if (!acquire(size, entry, nullptr)) return false;
  entry.fingerprint = fingerprint;
  entry.size = size;
  entry.exact = true;
  return true;
}

// Nothing is cleared here: the texture holds old or undefined pixels, and the shared depth and
// stencil buffer holds what was drawn last, perhaps for another picture between two parts. render
// has to clear or cover whatever it depends on.
void TViewerPaintCache::renderInto(const Entry &entry, const std::function<void()> &render) {
  FramebufferBindings saved;
  glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
  const auto start = std::chrono::steady_clock::now();
  render();
  m_buildMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TViewerPaintCache::Entry *TViewerPaintCache::build(std::uint64_t fingerprint, const TDimension &size,
                                                   const std::function<void()> &render) {
  Entry entry;
  if (!open(fingerprint, size, entry)) return nullptr;
  renderInto(entry, render);
  ++m_misses;
  m_entries.push_front(entry);
  return &m_entries.front();
}

bool TViewerPaintCache::keepDrawn(std::uint64_t fingerprint, const TDimension &size) {
  // Unlike find, contains leaves the use order alone.
  if (contains(fingerprint, size)) return true;
  FramebufferBindings saved;
  Entry entry;
  if (!open(fingerprint, size, entry)) return false;
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  // The caller's drawing framebuffer becomes the source of the copy. The scissor test is off
  // because it would clip what a blit writes.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.draw));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.framebuffer);
  glBlitFramebuffer(0, 0, size.lx, size.ly, 0, 0, size.lx, size.ly, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  ++m_misses;
  m_entries.push_front(entry);
  return true;
}

bool TViewerPaintCache::startPicture(std::uint64_t fingerprint, const TDimension &size) {
  // Dropped first, so that the old open picture does not count against the budget in acquire.
  dropPicture();
  Entry entry;
  if (!open(fingerprint, size, entry)) return false;
  m_open = entry;
  return true;
}

void TViewerPaintCache::drawPicturePart(const std::function<void()> &render) {
  // No picture is open either when acquire has dropped it since startPicture, on a request for
  // another size.
  if (hasOpenPicture()) renderInto(m_open, render);
}

void TViewerPaintCache::finishPicture() {
  if (!hasOpenPicture()) return;
  // draw or prepare may have built the same picture in the meantime; removing it keeps one entry
  // for each fingerprint and size. The miss is counted here, so a dropped picture adds none.
  remove(m_open.fingerprint, m_open.size);
  ++m_misses;
  m_entries.push_front(m_open);
  m_open = Entry();
}

void TViewerPaintCache::dropPicture() {
  if (!hasOpenPicture()) return;
  destroy(m_open);
  m_open = Entry();
}

bool TViewerPaintCache::derive(std::uint64_t from, std::uint64_t to, const TDimension &size,
                               const TPoint &offset, const std::vector<TRect> &rects, bool exact,
                               const std::function<void()> &render) {
  if (from == to || contains(to, size)) return false;
  Entry *source = find(from, size);
  if (!source) return false;
  const bool moved = offset != TPoint();
  Entry entry;
  // A moved picture needs a second texture, because a blit between overlapping areas of the same
  // buffer is undefined. Passing source as keep stops acquire from handing out the very picture to
  // be copied.
  if (moved) {
    if (!acquire(size, entry, source)) return false;
    source = find(from, size);
  }
  FramebufferBindings saved;
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (moved) {
    // The kept part, from the source picture.
    glDisable(GL_SCISSOR_TEST);
    // The part of the source that stays inside the window. For a width of 100, an offset of 30
    // copies 0..70 to 30..100, and an offset of -30 copies 30..100 to 0..70. An offset of 120
    // gives x1 = -20, so nothing is copied.
    const int x0 = std::max(0, -offset.x), x1 = std::min(size.lx, size.lx - offset.x);
    const int y0 = std::max(0, -offset.y), y1 = std::min(size.ly, size.ly - offset.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.framebuffer);
    if (x0 < x1 && y0 < y1)
      glBlitFramebuffer(x0, y0, x1, y1, x0 + offset.x, y0 + offset.y, x1 + offset.x, y1 + offset.y,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    entry.exact = source->exact && exact;
  } else {
    entry = *source;
    // find put source at the front, so this removes the node just copied. source must not be used
    // after this line.
    m_entries.pop_front();
    entry.exact = entry.exact && exact;
  }
  entry.fingerprint = to;
  entry.size = size;
  glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
  const auto start = std::chrono::steady_clock::now();
  glEnable(GL_SCISSOR_TEST);
  // After a move, the strips that slid into view were not copied, so rects has to cover them.
  for (const TRect &r : rects) {
    if (r.isEmpty()) continue;
    glScissor(r.x0, r.y0, r.getLx(), r.getLy());
    render();
  }
  glScissor(box[0], box[1], box[2], box[3]);
  if (!scissor) glDisable(GL_SCISSOR_TEST);
  m_buildMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ++m_misses;
  ++m_derived;
  m_entries.push_front(entry);
  return true;
}

bool TViewerPaintCache::isExact(std::uint64_t fingerprint, const TDimension &size) const {
  for (const Entry &e : m_entries)
    if (e.fingerprint == fingerprint && e.size == size) return e.exact;
  // A picture that is not kept also answers false.
  return false;
}

void TViewerPaintCache::remove(std::uint64_t fingerprint, const TDimension &size) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->fingerprint == fingerprint && it->size == size) {
      destroy(*it);
      m_entries.erase(it);
      return;
    }
}

bool TViewerPaintCache::draw(std::uint64_t fingerprint, const TDimension &size,
                             const std::function<void()> &render) {
  Entry *e = find(fingerprint, size);
  if (e)
    ++m_hits;
  else
    e = build(fingerprint, size, render);
  if (!e) return false;
  // Taken after build, which has already put the caller's bindings back, so saved.draw is the
  // caller's target.
  FramebufferBindings saved;
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, e->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(saved.draw));
  glBlitFramebuffer(0, 0, size.lx, size.ly, 0, 0, size.lx, size.ly, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return true;
}

bool TViewerPaintCache::prepare(std::uint64_t fingerprint, const TDimension &size,
                                const std::function<void()> &render) {
  // A picture found here moves to the front of the use order but does not count as a hit.
  if (find(fingerprint, size)) return true;
  return build(fingerprint, size, render) != nullptr;
}

void TViewerPaintCache::release() {
  dropPicture();
  for (Entry &e : m_entries) destroy(e);
  m_entries.clear();
  if (m_depthStencil) glDeleteRenderbuffers(1, &m_depthStencil);
  m_depthStencil = 0;
  m_depthStencilSize = TDimension();
}

void TViewerPaintCache::forget() {
  m_open = Entry();
  m_entries.clear();
  m_depthStencil = 0;
  m_depthStencilSize = TDimension();
}
