// Flash movies: what TFlash writes, read back by our own parser, and the
// "swf" level reader's frames against the offscreen drawing of the same
// images.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "flashscene.h"
#include "testpaths.h"
#include "texception.h"
#include "tcolorstyle.h"
#include "tflash.h"
#include "tgl.h"
#include "timageexception.h"
#include "timagewriter.h"
#include "tlevelreader.h"
#include "tofflinegl.h"
#include "trasterimage.h"
#include "tsoundtrack.h"
#include "tstroke.h"
#include "tswfmovie.h"
#include "tvectorimage.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

using kovtest::kFlashRed;
using kovtest::polyline;

TVectorImageP drawing() { return kovtest::flashDrawing(); }
TRasterImageP picture() { return kovtest::flashPicture(); }

// An empty drawing with a palette (style 1 draws black).
TVectorImageP inkImage() {
  TVectorPaletteP palette(new TVectorPalette());
  TVectorImageP img(new TVectorImage());
  img->setPalette(palette.getPointer());
  return img;
}

// The byte vector dies on return, so the parsed movie must not point into it.
Swf::Movie parse(const TFlash &flash) {
  std::vector<unsigned char> bytes = flash.getMovie();
  return Swf::Movie::parse(bytes.data(), bytes.size());
}

// Writes `frames` frames of the drawing, as one clip.
void writeClip(TFlash &flash, const TImageP &image, int frames, int loopTarget, bool lastClip) {
  // Starts a new clip: the same image written by a second call gets a second definition, which the
  // first test counts. Frame numbers restart at 1 for each clip, although the movie's frames run
  // on.
  flash.cleanCachedImages();
  for (int i = 0; i < frames; ++i) {
    flash.beginFrame(i + 1);
    // The push and pop keep the translations from adding up: the third frame sits 2 units to the
    // right, not 0 + 1 + 2. Only the placement changes, so one definition can serve the whole
    // clip.
    flash.pushMatrix();
    flash.multMatrix(TTranslation(i, 0));
    flash.draw(image);
    flash.popMatrix();
    flash.endFrame(i == frames - 1, loopTarget, lastClip);
  }
}

// The actions of a frame as (code, 16-bit argument) pairs.
std::vector<std::pair<int, int>> actionsOf(const Swf::Frame &frame) {
  // Codes from 0x80 up carry a 16-bit little-endian length and a payload; lower ones are a single
  // byte, given the argument -1. A zero byte ends the list. For 81 02 00 03 00 07 00 the result is
  // (0x81, 3), (0x07, -1).
  std::vector<std::pair<int, int>> out;
  for (const auto &body : frame.actions)
    for (size_t i = 0; i < body.size() && body[i];) {
      int code = body[i], arg = -1;
      size_t len = 0;
      if (code >= 0x80) {
        len = body[i + 1] | (body[i + 2] << 8);
        // Just the first two payload bytes are kept: enough for a frame number, while a wait
        // action's skip count is dropped.
        if (len >= 2) arg = body[i + 3] | (body[i + 4] << 8);
        i += 3;
      }
      out.push_back({code, arg});
      // For a long action, i already stands on the payload, so the step is len alone; for a short
      // one it is the code byte. In the example above i goes 0, 3, 5, then 6.
      i += 1 + len - (code >= 0x80 ? 1 : 0);
    }
  return out;
}

// Mean absolute difference per colour channel, on the 0 to 255 scale; the matte is left out. The
// size is taken from the first raster, so the second must be at least as large.
double meanDifference(const TRaster32P &a, const TRaster32P &b) {
  double sum = 0;
  for (int y = 0; y < a->getLy(); ++y)
    for (int x = 0; x < a->getLx(); ++x) {
      TPixelRGBM32 p = a->pixels(y)[x], q = b->pixels(y)[x];
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * a->getLx() * a->getLy());
}

}  // namespace

TEST(TFlash, HeaderFramesAndOneDefinitionPerDrawingPerClip) {
  for (bool compressed : {false, true}) {
    TFlash flash(320, 240, 0, 24);
    TFlash::Properties props;
    props.compressed = compressed;
    flash.setProperties(props);
    flash.setBackgroundColor(TPixelRGBM32(10, 20, 30));
    TVectorImageP image = drawing();
    writeClip(flash, image, 3, 1, false);
    writeClip(flash, image, 2, 1, true);
    std::vector<unsigned char> bytes = flash.getMovie();
    // The signature is FWS for a plain movie and CWS for one whose body, after the first 8 bytes,
    // is compressed with zlib.
    EXPECT_EQ(bytes[0], compressed ? 'C' : 'F');
    Swf::Movie m = Swf::Movie::parse(bytes.data(), bytes.size());
    EXPECT_EQ(m.version, 8);
    EXPECT_EQ(m.x0, 0);
    // The format measures in twips, 20 to a pixel, so 320 pixels give 6400.
    EXPECT_EQ(m.x1, 320 * 20);
    EXPECT_EQ(m.y1, 240 * 20);
    // The rate is 8.8 fixed point: 24 frames a second is stored as 6144.
    EXPECT_EQ(m.rate, 24u * 256);
    EXPECT_EQ(m.headerFrames, 5);
    EXPECT_EQ(m.frames.size(), 5u);
    // Tag 1 is ShowFrame, so the number of tags has to agree with the header's frame count.
    EXPECT_EQ(std::count(m.tags.begin(), m.tags.end(), 1), 5);
    EXPECT_EQ(m.tags.front(), 69);  // FileAttributes first
    EXPECT_EQ(m.background, TPixelRGBM32(10, 20, 30));
    // The length field of a compressed movie gives the size after inflating, so it can be compared
    // with the byte count for the plain form only.
    if (!compressed) {
      EXPECT_EQ(m.fileLength, bytes.size());
    }
    int shapes = 0;
    // Tag 32 is DefineShape3. Five frames show the drawing, but each of the two clips defines it
    // once.
    for (auto &d : m.definitions) shapes += d.first == 32;
    EXPECT_EQ(shapes, 2);  // once per clip
  }
}

TEST(TFlash, ALaterClipWithAnotherBackgroundPaintsIt) {
  TFlash flash(400, 300, 0, 12);
  TVectorImageP image = drawing();
  flash.setBackgroundColor(TPixelRGBM32::White);
  writeClip(flash, image, 1, 0, false);
  flash.setBackgroundColor(TPixelRGBM32(0, 0, 90));
  writeClip(flash, image, 1, 0, true);
  Swf::Movie m = parse(flash);
  // A movie has a single background colour and the first clip's stays in force. The second clip
  // must therefore cover the frame with its own colour, which the rendered corner pixels show.
  EXPECT_EQ(m.background, TPixelRGBM32::White);
  ASSERT_EQ(m.frames.size(), 2u);
  TRaster32P first = m.render(0), second = m.render(1);
  EXPECT_EQ(first->pixels(1)[1], TPixelRGBM32::White);
  EXPECT_EQ(second->pixels(1)[1], TPixelRGBM32(0, 0, 90));
}

TEST(TFlash, WorldUnitsMapToTwipsFromTheFrameCentre) {
  TFlash flash(200, 100, 0, 12);
  TVectorImageP image = inkImage();
  image->addStroke(polyline({{0, 0}, {10, 0}}, 2, false));
  image->getStroke(0)->setStyle(1);
  flash.beginFrame(1);
  flash.pushMatrix();
  flash.multMatrix(TTranslation(30, 20));
  flash.draw(image);
  flash.popMatrix();
  flash.endFrame(true, 0, true);
  Swf::Movie m = parse(flash);
  ASSERT_EQ(m.frames.size(), 1u);
  ASSERT_EQ(m.frames[0].places.size(), 1u);
  const Swf::Place &p = m.frames[0].places[0];
  // World coordinates start at the frame's centre with y up, while the movie's start at the top
  // left with y down. Hence 100 + 30 across and 50 - 20 down, times 20: 2600 and 600 twips. The
  // translation goes into the placement, and the shape keeps its own coordinates.
  EXPECT_DOUBLE_EQ(p.matrix.a13, (100 + 30) * 20);
  EXPECT_DOUBLE_EQ(p.matrix.a23, (50 - 20) * 20);
  const Swf::Shape &s = m.shapes.at(p.id);
  // The stroke spans x 0..10 (plus its round ends) and y -2..2 in twips.
  EXPECT_NEAR(s.x0, -40, 2);
  // The far end at x = 10 plus the cap's radius of 2 makes 12 units, or 240 twips.
  EXPECT_NEAR(s.x1, 240, 2);
  EXPECT_NEAR(s.y0, -40, 4);
  EXPECT_NEAR(s.y1, 40, 4);
}

TEST(TFlash, SoundStreamsElevenKilohertzSamplesAFrame) {
  TFlash flash(64, 48, 0, 12);
  TSoundTrackP track = TSoundTrack::create(TSoundTrackFormat(11025, 16, 1), 11025);
  // 37 and 20000 share no factor, so no value comes twice within the 11025 samples, and a lost or
  // shifted sample shows up in the comparison at the end.
  for (int i = 0; i < 11025; ++i) track->setSample(i, 0, (i * 37) % 20000 - 10000);
  flash.cleanCachedImages();
  flash.putSound(track);
  TVectorImageP image = drawing();
  // One second of sound fills 12 of these 15 frames; the other three check that the stream ends
  // with the track.
  for (int i = 0; i < 15; ++i) {
    flash.beginFrame(i + 1);
    flash.draw(image);
    flash.endFrame(i == 14, 0, true);
  }
  Swf::Movie m = parse(flash);
  EXPECT_EQ(m.soundHead, 0x36);  // PCM little-endian, 11 kHz, 16 bits, mono
  // 11025 / 12 is 918.75, announced rounded up. Single frames hold whole samples and may be one
  // off, but their sum must be exact.
  EXPECT_EQ(m.soundPerFrame, 919);
  int total = 0;
  std::vector<std::int16_t> all;
  for (size_t f = 0; f < m.frames.size(); ++f) {
    if (f < 12) {
      EXPECT_NEAR(m.frames[f].soundSamples, 11025.0 / 12, 1) << f;
    } else {
      EXPECT_EQ(m.frames[f].soundSamples, 0) << "frames after the sound carry none";
    }
    total += m.frames[f].soundSamples;
    all.insert(all.end(), m.frames[f].sound.begin(), m.frames[f].sound.end());
  }
  EXPECT_EQ(total, 11025);
  ASSERT_EQ(all.size(), 11025u);
  for (int i = 0; i < 11025; i += 97) EXPECT_EQ(all[size_t(i)], track->getSample(i, 0));
}

TEST(TFlash, LastFrameStopsOrLoopsAndTheStartWaits) {
  struct Case {
    bool looping, preloader, pause;
    int loopTarget;
  };
  for (Case c : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{true, true, false, 3},
                 Case{false, false, true, 0}, Case{false, true, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.looping << c.preloader << c.pause << c.loopTarget);
    TFlash flash(64, 48, 0, 12);
    TFlash::Properties props;
    props.looping = c.looping, props.preloader = c.preloader;
    flash.setProperties(props);
    if (c.pause) flash.addPauseAtStart();
    writeClip(flash, drawing(), 4, c.loopTarget, true);
    Swf::Movie m = parse(flash);
    // The preloader puts two frames before the drawing's, which shifts every frame index by 2.
    int lead = c.preloader ? 2 : 0;
    ASSERT_EQ(int(m.frames.size()), 4 + lead);
    auto last = actionsOf(m.frames.back());
    if (c.looping) {
      ASSERT_EQ(last.size(), 2u);
      // 0x81 is GotoFrame, whose frame number counts from zero: target 3 behind a preloader
      // becomes 5, the last of the six frames. Play (0x06) has to follow to keep the movie
      // running; without looping, a lone Stop (0x07) ends it.
      EXPECT_EQ(last[0], std::make_pair(0x81, c.loopTarget + lead));
      EXPECT_EQ(last[1].first, 0x06);
    } else {
      ASSERT_EQ(last.size(), 1u);
      EXPECT_EQ(last[0].first, 0x07);
    }
    auto first = actionsOf(m.frames[size_t(lead)]);
    // The pause is a Stop on the first frame of the drawing, not on a preloader frame.
    EXPECT_EQ(!first.empty() && first[0].first == 0x07, c.pause);
    if (c.preloader) {
      auto wait = actionsOf(m.frames[1]);
      ASSERT_FALSE(wait.empty());
      // 0x8a is WaitForFrame. It names the movie's last frame, counted from zero, so 5 for six
      // frames.
      EXPECT_EQ(wait[0], std::make_pair(0x8a, int(m.frames.size()) - 1));
      EXPECT_TRUE(m.frames[0].places.empty() && m.frames[1].places.empty());
    }
  }
}

TEST(TFlash, MasksClipTheDrawingsUpToTheirClipDepth) {
  TFlash flash(64, 48, 0, 12);
  TVectorImageP a = drawing(), b = drawing(), mask = drawing();
  flash.beginFrame(1);
  flash.draw(a);
  flash.beginMask();
  flash.draw(mask);
  flash.endMask();
  // The mask takes effect here, not at endMask, and holds until disableMask. The last drawing
  // comes after that, lands at depth 5 and stays unclipped.
  flash.enableMask();
  flash.draw(a);
  flash.draw(b);
  flash.disableMask();
  flash.draw(b);
  flash.endFrame(true, 0, true);
  Swf::Movie m = parse(flash);
  const auto &places = m.frames[0].places;
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[1].clipDepth, 4);  // the mask at depth 2 clips depths 3 and 4
  for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(places[i].clipDepth, 0);
}

TEST(TFlash, OnionSkinIsAColourTransform) {
  TFlash flash(64, 48, 0, 12);
  TColorFaderRGB fader(TPixelRGBM32(255, 255, 255), 0.5);
  TVectorImageP image = drawing();
  flash.beginFrame(1);
  flash.draw(image, &fader);
  flash.draw(image);
  flash.endFrame(true, 0, true);
  Swf::Movie m = parse(flash);
  const auto &places = m.frames[0].places;
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].id, places[1].id) << "one definition for both";
  EXPECT_TRUE(places[0].hasCx);
  // Multipliers are 8.8 fixed point, so 128 halves the colour; the added part is half of white's
  // 255. A channel of 30 becomes about 15 + 128 = 143.
  EXPECT_NEAR(places[0].mult[0], 128, 1);
  EXPECT_NEAR(places[0].add[0], 128, 1);
  EXPECT_FALSE(places[1].hasCx);
}

TEST(TFlash, UrlButtonOpensTheAddress) {
  TFlash flash(64, 48, 0, 12);
  TFlash::Properties props;
  props.url = "http://example.org/a?b=1";
  flash.setProperties(props);
  writeClip(flash, drawing(), 2, 0, true);
  Swf::Movie m = parse(flash);
  ASSERT_EQ(m.buttons.size(), 1u);
  const auto &actions = m.buttons.begin()->second.actions;
  std::string text(actions.begin(), actions.end());
  // 0x83 is GetURL; its payload is the address followed by the target window, each ending in a
  // zero byte.
  EXPECT_NE(text.find(std::string("\x83", 1)), std::string::npos);
  EXPECT_NE(text.find("http://example.org/a?b=1"), std::string::npos);
  EXPECT_NE(text.find("_blank"), std::string::npos);
}

TEST(TFlash, OddInputIsWrittenSafely) {
  TFlash flash(64, 48, 0, 1000);  // clamped below 256
  TVectorImageP image = inkImage();
  image->addStroke(new TStroke({TThickPoint(5, 5, 2)}));  // one point
  image->addStroke(polyline({{0, 0}, {0, 0}}, 0, false));  // zero length and thickness
  image->addStroke(polyline({{-1e12, 0}, {1e12, 1e9}}, 3, false));  // beyond the twips range
  for (int i = 0; i < image->getStrokeCount(); ++i) image->getStroke(i)->setStyle(1);
  flash.beginFrame(1);
  flash.draw(image);
  flash.endFrame(true, 0, true);
  Swf::Movie m = parse(flash);
  // 1000 * 256 does not fit the 16-bit rate field, so the largest value, just under 256 frames a
  // second, is written.
  EXPECT_EQ(m.rate, 0xffffu);
  ASSERT_EQ(m.shapes.size(), 1u);
  const Swf::Shape &s = m.shapes.begin()->second;
  // Each of the three odd strokes still gives at least one layer; none is dropped. The far one is
  // held to 2^26 twips, where 1e12 units would need 2e13.
  EXPECT_GE(s.layers.size(), 3u);
  EXPECT_LE(std::abs(double(s.x0)), double(1 << 26));
  EXPECT_LE(std::abs(double(s.x1)), double(1 << 26));
}

TEST(TFlash, RefusesMoreFramesThanTheFormatHolds) {
  TFlash flash(8, 8, 0, 12);
  int frames = 0;
  EXPECT_THROW(
      for (;;) {
        flash.beginFrame(frames + 1);
        // The count is taken only when endFrame returns, so after the exception it still tells how
        // many frames were completed. The throw is the loop's only way out.
        frames = flash.endFrame(false, 0, true);
      },
      TException);
  EXPECT_LE(frames, 65535);
  EXPECT_GT(frames, 65000);
  // The refused frame leaves the movie usable: it still parses, and its 16-bit header count
  // matches the completed frames.
  Swf::Movie m = parse(flash);
  EXPECT_EQ(m.headerFrames, frames);
}

TEST(TFlash, WriteFailsWithoutLeavingAFile) {
  std::string dir = kovtest::makeTempDir("flash");
  std::ofstream(dir + "/plain") << "x";
  TFlash flash(8, 8, 0, 12);
  writeClip(flash, drawing(), 1, 0, true);
  // A path below a regular file cannot be created whatever the user's permissions, so the failure
  // doesn't depend on who runs the test.
  TFilePath bad(dir + "/plain/movie.swf");
  try {
    flash.writeMovie(bad);
    FAIL() << "no exception";
  } catch (const TImageException &e) {
    EXPECT_NE(e.getMessage().find(L"movie.swf"), std::wstring::npos);
  }
  TFilePath good(dir + "/movie.swf");
  // The same object writes again after the failure. The folder then holds two entries, the plain
  // file and the movie.
  flash.writeMovie(good);
  EXPECT_TRUE(std::filesystem::exists(good.getString()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // no temporaries
}

TEST(TFlashReader, FramesMatchTheOffscreenDrawing) {
  const int lx = 240, ly = 180;
  kovtest::FlashScene scene = kovtest::flashScene(kovtest::makeTempDir("texture"));
  TRaster32P want = kovtest::renderFlashScene(scene, lx, ly, TPixelRGBM32::White);
  // At 100 pictures are stored without loss, as the bitmap patched further down shows; the limits
  // below also leave room for JPEG errors.
  for (int quality : {100, 90}) {
    SCOPED_TRACE(quality);
    TFlash flash(lx, ly, 0, 12);
    TFlash::Properties props;
    props.jpegQuality = quality;
    flash.setProperties(props);
    flash.setBackgroundColor(TPixelRGBM32::White);
    flash.beginFrame(1);
    kovtest::drawFlashScene(flash, scene);
    flash.endFrame(true, 0, true);
    std::string dir = kovtest::makeTempDir("flashread");
    TFilePath path(dir + "/a.swf");
    flash.writeMovie(path);

    TLevelReaderP reader(path, 1);
    ASSERT_TRUE(reader);
    TLevelP level = reader->loadInfo();
    ASSERT_EQ(level->getFrameCount(), 1);
    TRasterImageP read = reader->getFrameReader(TFrameId(1))->load();
    ASSERT_TRUE(read);
    TRaster32P got = read->getRaster();
    ASSERT_EQ(got->getLx(), lx);
    ASSERT_EQ(got->getLy(), ly);

    // The mean catches a shifted or missing part of the frame; the probes below catch local errors
    // that it would average away.
    EXPECT_LT(meanDifference(got, want), 3.0);
    // Sample points: region, thick stroke, raster quarters, background.
    struct Probe {
      double x, y;
    };
    TPixelRGBM32 fill = got->pixels(ly / 2)[lx / 2 - 20];
    EXPECT_NEAR(fill.r, kFlashRed.r, 12);
    EXPECT_NEAR(fill.g, kFlashRed.g, 12);
    TPixelRGBM32 texel = got->pixels(ly / 2 + 60)[lx / 2 + 60];  // a yellow quarter of the texture
    EXPECT_GT(texel.r, 200);
    EXPECT_GT(texel.g, 200);
    EXPECT_LT(texel.b, 60);
    for (Probe p : {Probe{-20, 0}, Probe{70, 0}, Probe{-80, 58}, Probe{-60, 42}, Probe{100, -80},
                    Probe{52, 36}, Probe{60, 44}, Probe{52, 60}}) {
      // Probes are offsets from the frame's centre, with y up as in the rasters: (-80, 58) reads
      // column 40, row 148.
      int px = int(lx / 2 + p.x), py = int(ly / 2 + p.y);
      TPixelRGBM32 a = got->pixels(py)[px], b = want->pixels(py)[px];
      EXPECT_NEAR(a.r, b.r, 12) << p.x << "," << p.y;
      EXPECT_NEAR(a.g, b.g, 12) << p.x << "," << p.y;
      EXPECT_NEAR(a.b, b.b, 12) << p.x << "," << p.y;
    }
  }
}

namespace {

// The signature, version 8 and the little-endian length. The length is written as given, so a
// header can announce bytes that don't follow.
std::vector<unsigned char> header(const char *sig, std::uint32_t length) {
  std::vector<unsigned char> v = {(unsigned char)sig[0], (unsigned char)sig[1], (unsigned char)sig[2], 8};
  for (int i = 0; i < 4; ++i) v.push_back((unsigned char)(length >> (8 * i)));
  return v;
}

// A frame rect of 64 x 48 pixels, 12 fps, one frame, then `tags`.
std::vector<unsigned char> movie(const std::vector<unsigned char> &tags) {
  std::vector<unsigned char> body = {0x60, 0x00, 0x0a, 0x00, 0x00, 0x3c, 0x00, 0x00, 12, 1, 0};
  // rect: nbits 12: 0, 1280, 0, 960 packed by hand below
  body.clear();
  // The order is left, right, top, bottom, in twips: 64 * 20 and 48 * 20.
  std::uint32_t vals[4] = {0, 1280, 0, 960};
  int nbits = 12;
  // The five-bit field width, 01100 = 12: 1280 takes 11 bits and the fields are signed. With four
  // fields that is 53 bits, padded to 56, or 7 bytes.
  std::vector<int> bits = {0, 1, 1, 0, 0};
  for (auto v : vals)
    for (int i = nbits - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  while (bits.size() % 8) bits.push_back(0);
  for (size_t i = 0; i < bits.size(); i += 8) {
    int b = 0;
    for (int k = 0; k < 8; ++k) b = b * 2 + bits[i + k];
    body.push_back((unsigned char)b);
  }
  // Rate 12.0 in 8.8 fixed point, low byte first, then a frame count of 1.
  body.insert(body.end(), {0, 12, 1, 0});
  body.insert(body.end(), tags.begin(), tags.end());
  std::vector<unsigned char> out = header("FWS", std::uint32_t(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A tag in the long form: the code in the upper ten bits, 0x3f in the lower six, then a 32-bit
// length. Code 39 gives the bytes ff 09. A nonzero `lie` is announced in place of the body's size.
std::vector<unsigned char> longTag(int code, std::vector<unsigned char> body, std::uint32_t lie = 0) {
  unsigned h = unsigned(code << 6) | 0x3f;
  std::uint32_t n = lie ? lie : std::uint32_t(body.size());
  std::vector<unsigned char> v = {(unsigned char)h, (unsigned char)(h >> 8)};
  for (int i = 0; i < 4; ++i) v.push_back((unsigned char)(n >> (8 * i)));
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

}  // namespace

TEST(TFlashReader, HostileFilesAreRefused) {
  auto with = [&](std::vector<unsigned char> a, const std::vector<unsigned char> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<unsigned char> gigaCws;
  {
    TFlash flash(64, 48, 0, 12);
    TFlash::Properties props;
    props.compressed = true;
    flash.setProperties(props);
    writeClip(flash, drawing(), 2, 0, true);
    gigaCws = flash.getMovie();
    // Bytes 4 to 7 hold the inflated length, here 0xfff0f0f0, nearly 4 GB. The compressed data
    // after them is untouched, so only the announced size is wrong.
    gigaCws[4] = gigaCws[5] = gigaCws[6] = 0xf0, gigaCws[7] = 0xff;
  }
  // Tag 39 is DefineSprite: an id, a frame count, then its own tags. The inner sprite is complete,
  // down to its End tag, so the nesting itself is what gets refused.
  std::vector<unsigned char> nested =
      movie(longTag(39, with({1, 0, 1, 0}, longTag(39, {2, 0, 1, 0, 0, 0}))));
  // A picture's bitmap, then patched: sides of 65,535, or a JPEG of no rows.
  auto pictureMovie = [](int quality) {
    TFlash flash(64, 48, 0, 12);
    TFlash::Properties props;
    props.jpegQuality = quality;
    flash.setProperties(props);
    flash.beginFrame(1);
    flash.draw(picture());
    flash.endFrame(true, 0, true);
    return flash.getMovie();
  };
  auto find = [](const std::vector<unsigned char> &v, std::vector<unsigned char> what) {
    // Gives the vector's size when nothing matches, which the ASSERT_LT after each search relies
    // on before patching.
    return size_t(std::search(v.begin(), v.end(), what.begin(), what.end()) - v.begin());
  };
  std::vector<unsigned char> hugeBitmap = pictureMovie(100);
  size_t at = find(hugeBitmap, {0x3f, 0x09});  // DefineBitsLossless2, long form
  ASSERT_LT(at, hugeBitmap.size());
  // Past the tag code (2 bytes), length (4), id (2) and format (1) come the 16-bit width and
  // height.
  for (int i = 0; i < 4; ++i) hugeBitmap[at + 9 + i] = 0xff;
  std::vector<unsigned char> badJpeg = pictureMovie(80);
  // ff c0 starts a baseline JPEG's frame header. Two length bytes and one precision byte follow,
  // so the height is at offsets 5 and 6.
  at = find(badJpeg, {0xff, 0xc0});
  ASSERT_LT(at, badJpeg.size());
  badJpeg[at + 5] = badJpeg[at + 6] = 0;
  // Masks inside masks, deeper than the drawer goes.
  std::vector<unsigned char> deepMasks;
  {
    TFlash flash(64, 48, 0, 12);
    TVectorImageP image = drawing();
    flash.beginFrame(1);
    // No mask is disabled before the next begins, so each is drawn inside all earlier ones; the 20
    // calls of disableMask then close them before the frame ends.
    for (int i = 0; i < 20; ++i) {
      flash.beginMask();
      flash.draw(image);
      flash.endMask();
      flash.enableMask();
    }
    flash.draw(image);
    for (int i = 0; i < 20; ++i) flash.disableMask();
    flash.endFrame(true, 0, true);
    deepMasks = flash.getMovie();
  }
  struct Case {
    const char *name;
    std::vector<unsigned char> bytes;
    // False when loadInfo itself must throw; true when the tag structure is sound and the damage
    // comes out only once the frame is drawn.
    bool loadsInfo;
  };
  std::vector<Case> cases = {
      {"empty", {}, false},
      {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false},
      {"cws announcing gigabytes", gigaCws, false},
      {"tag past the end", movie(longTag(32, {1, 0, 0}, 1000000)), false},
      {"truncated header", header("FWS", 100), false},
      {"nested sprites", nested, false},
      {"bitmap too large", hugeBitmap, true},
      {"damaged jpeg", badJpeg, true},
      {"masks twenty deep", deepMasks, true},
  };
  std::string dir = kovtest::makeTempDir("flashbad");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TFilePath path(dir + "/bad.swf");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reader opens it; truncating removes the previous case's bytes.
    std::ofstream(path.getString(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(c.bytes.data()), std::streamsize(c.bytes.size()));
    TLevelReaderP reader(path, 1);
    ASSERT_TRUE(reader);
    if (!c.loadsInfo) {
      EXPECT_THROW(reader->loadInfo(), TImageException);
      continue;
    }
    TLevelP level = reader->loadInfo();
    ASSERT_EQ(level->getFrameCount(), 1);
    EXPECT_THROW(reader->getFrameReader(TFrameId(1))->load(), TImageException);
  }
}
