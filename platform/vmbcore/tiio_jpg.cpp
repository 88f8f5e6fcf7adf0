// JPEG through libjpeg. Read as opaque RGB; written as RGB with the
// "Quality" option (alpha is dropped: colours are taken over black).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "tiio_codecs.h"
#include "tproperty.h"

using namespace Tiio::detail;

namespace {

// libjpeg's fatal errors leave through a C++ exception (x86-64 code has
// unwind tables); the caller then destroys the codec object.
struct JpegFailure {
  std::string message;
};

// libjpeg expects error_exit not to return. The text is formatted here because the handler
// destroys the codec object before using it.
void onError(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, message);
  throw JpegFailure{message};
}
// Warnings are not printed; running out of data is an error (libjpeg would
// fill the rest of the picture with grey).
void onMessage(j_common_ptr cinfo, int level) {
  // libjpeg passes -1 for warnings and 0 or more for trace messages. Other warnings are ignored,
  // and decoding goes on.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) throw JpegFailure{"Truncated file"};
}

class JpgReader final : public Tiio::Reader {
public:
  // The start-of-image marker and the next marker's lead byte.
  void checkStart(const unsigned char *data, size_t size) const override {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
      throw TException("Bad JPEG file: not a JPEG file");
  }
  TRasterImageP read(const unsigned char *data, size_t size) const override {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the create call, which may already report errors
    // through it.
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = onError;
    err.emit_message = onMessage;
    jpeg_create_decompress(&cinfo);
    try {
      return decode(cinfo, data, size);
    } catch (const JpegFailure &f) {
      jpeg_destroy_decompress(&cinfo);
      throw TException("Bad JPEG file: " + f.message);
    } catch (...) {
      // Takes the other exceptions, such as the TException of the size checks, so that the codec
      // object is released for them too.
      jpeg_destroy_decompress(&cinfo);
      throw;
    }
  }

private:
  // Destroys cinfo itself when decoding succeeds; on an exception read() does it.
  static TRasterImageP decode(jpeg_decompress_struct &cinfo, const unsigned char *data, size_t size) {
    // Can be set only after the create call, which makes cinfo.mem.
    cinfo.mem->max_memory_to_use = 512L << 20;
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but doesn't convert CMYK to RGB, so that last step is done in
    // the row loop.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    checkRasterSize(cinfo.image_width, cinfo.image_height);
    // Huffman codes take at least a bit for each 8 x 8 block of the first
    // component: a file too small for its declared size is refused before
    // the picture is allocated.
    long long blocks = ((long long)cinfo.image_width + 7) / 8 * (((long long)cinfo.image_height + 7) / 8);
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo.num_components; ++c)
      maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor),
      maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
    // Scales the count to the first component's share of the samples. A 1600 x 1200 picture with 2
    // x 2 luma sampling has 200 * 150 = 30000 blocks, times 4 / 4, and so needs at least 3750
    // bytes.
    if (cinfo.num_components > 0)
      blocks = blocks * cinfo.comp_info[0].h_samp_factor * cinfo.comp_info[0].v_samp_factor / (maxH * maxV);
    // Arithmetic coding can spend less than a bit on a block, so such files get only the looser
    // check that follows.
    if (!cinfo.arith_code && (unsigned long long)blocks > (unsigned long long)size * 8)
      throw TException("Truncated file");
    checkDataHolds(cinfo.image_width, cinfo.image_height, size);
    double dpiX = 0, dpiY = 0;
    if (cinfo.saw_JFIF_marker && cinfo.X_density && cinfo.Y_density) {
      // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 becomes about 300 dpi. Unit
      // 0 states only a pixel shape and leaves the resolution unset.
      if (cinfo.density_unit == 1) dpiX = cinfo.X_density, dpiY = cinfo.Y_density;
      if (cinfo.density_unit == 2) dpiX = cinfo.X_density * 2.54, dpiY = cinfo.Y_density * 2.54;
    }
    jpeg_start_decompress(&cinfo);
    int lx = int(cinfo.output_width), ly = int(cinfo.output_height);
    int comps = cinfo.output_components;
    TRaster32P ras(lx, ly);
    std::vector<unsigned char> row(size_t(lx) * comps);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rowPtr = row.data();
      // Worked out before the read, which advances output_scanline. JPEG rows run from the top,
      // raster rows from the bottom.
      int y = ly - 1 - int(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, &rowPtr, 1);
      TPixelRGBM32 *d = ras->pixels(y);
      const unsigned char *s = row.data();
      for (int x = 0; x < lx; ++x, s += comps) {
        if (cmyk) {
          // Files with CMYK are stored inverted.
          int k = s[3];
          // Stored inverted, a sample is the light its ink lets through, so colour and black
          // multiply: 200 with k = 128 gives 100.
          d[x] = TPixelRGBM32(s[0] * k / 255, s[1] * k / 255, s[2] * k / 255);
        } else {
          d[x] = TPixelRGBM32(s[0], s[1], s[2]);
        }
      }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    TRasterImageP image(new TRasterImage(ras));
    if (dpiX > 0 && dpiY > 0) image->setDpi(dpiX, dpiY);
    return image;
  }
};

class JpgWriter final : public Tiio::Writer {
public:
  void write(const TRasterImage &image, const TPropertyGroup *props,
             std::vector<unsigned char> &out) const override {
    TRaster32P ras = toRgbm32(image);
    int quality = intValue(props, "Quality", 90);
    double dpiX, dpiY;
    image.getDpi(dpiX, dpiY);
    int lx = ras->getLx(), ly = ras->getLy();
    if (lx > 65500 || ly > 65500) throw TException("Image too large for JPEG");

    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = onError;
    err.emit_message = onMessage;
    // Declared outside the try block so that the handler can free what libjpeg allocated.
    unsigned char *buffer = nullptr;
    unsigned long bytes = 0;
    // Made before the codec object, so a failed allocation here leaves nothing to destroy.
    std::vector<unsigned char> row(size_t(lx) * 3);
    jpeg_create_compress(&cinfo);
    try {
    jpeg_mem_dest(&cinfo, &buffer, &bytes);
    cinfo.image_width = JDIMENSION(lx);
    cinfo.image_height = JDIMENSION(ly);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set first, and resets quality and density, so those are set
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // The density fields have 16 bits; a resolution outside their range is not written. 299.7 is
    // stored as 300.
    if (dpiX > 0 && dpiY > 0 && dpiX < 65535 && dpiY < 65535) {
      cinfo.density_unit = 1;
      cinfo.X_density = UINT16(dpiX + 0.5);
      cinfo.Y_density = UINT16(dpiY + 0.5);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      // The colours go out premultiplied as they are, which is the picture over black.
      const TPixelRGBM32 *p = ras->pixels(ly - 1 - int(cinfo.next_scanline));
      for (int x = 0; x < lx; ++x) row[3 * x] = p[x].r, row[3 * x + 1] = p[x].g, row[3 * x + 2] = p[x].b;
      JSAMPROW rowPtr = row.data();
      jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    // Flushes the last data; buffer and bytes are final only after this.
    jpeg_finish_compress(&cinfo);
    } catch (const JpegFailure &f) {
      jpeg_destroy_compress(&cinfo);
      std::free(buffer);
      throw TException("Can't write JPEG: " + f.message);
    }
    jpeg_destroy_compress(&cinfo);
    // out is touched only once encoding has succeeded, so a failure leaves its old contents.
    out.assign(buffer, buffer + bytes);
    std::free(buffer);
  }
};

}  // namespace

namespace Tiio {

const Reader *jpgReader() {
  static JpgReader r;
  return &r;
}
const Writer *jpgWriter() {
  static JpgWriter w;
  return &w;
}
TPropertyGroup *makeJpgProperties() {
  auto *g = new TPropertyGroup;
  // The name and the 90 repeat those in JpgWriter::write, which falls back on them for a null
  // group; change both together.
  g->add(new TIntProperty("Quality", 0, 100, 90));
  return g;
}

}  // namespace Tiio
