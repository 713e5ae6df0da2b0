// Raw image files: a bare raster of one byte per pixel, no header, no
// palette, no coding; the caller supplies width and height. The reader loads
// a file into a new image buffer in row order; the writer writes a buffer in
// its own order or transposed, which turns a picture stored column by column
// (as the digitizer delivers it) into a file stored row by row. Neither uses
// the PCX module state.
#include <cstdio>

#include "pcx/pcx.h"
#include "platform/console.h"
#include "platform/files.h"

std::int16_t READRAWIMAGEFILETOBUF(const char* FILENAME, std::uint16_t RAWWIDTH,
                                   std::uint16_t RAWHEIGHT, std::uint8_t** BUFFERPTR) {
  *BUFFERPTR = nullptr;
  const std::uint32_t RASTERSIZE = std::uint32_t{RAWWIDTH} * RAWHEIGHT;

  std::uint8_t* BUFFER = nullptr;
  if (console::free_memory() > RASTERSIZE) {
    BUFFER = static_cast<std::uint8_t*>(console::alloc_zeroed(RASTERSIZE, 1));
  }
  if (BUFFER == nullptr) {
    std::printf("Not enough memory for image!\n");
    return NOTENOUGHMEMORY;
  }

  std::FILE* RAWFILE = files::open(FILENAME, "rb");
  if (RAWFILE == nullptr) {
    std::printf("Cannot open image data file: %s\n", FILENAME);
    console::release(BUFFER);
    return PCX_NOTFOUND;
  }
  // Bytes beyond the raster are left unread; a shorter file is corrupt.
  const bool COMPLETE = std::fread(BUFFER, 1, RASTERSIZE, RAWFILE) == RASTERSIZE;
  std::fclose(RAWFILE);
  if (!COMPLETE) {
    console::release(BUFFER);
    return PCX_CORRUPT;
  }
  *BUFFERPTR = BUFFER;
  return PCX_OK;
}

std::int16_t WRITERAWIMAGEFILEFROMBUF(const char* FILENAME, std::uint16_t RAWWIDTH,
                                      std::uint16_t RAWHEIGHT, std::uint16_t TRANSPOSE,
                                      std::uint8_t* IMAGEBUFFER) {
  std::FILE* RAWFILE = files::open(FILENAME, "wb");
  if (RAWFILE == nullptr) {
    std::printf("Cannot open image data output file: %s\n", FILENAME);
    return PCX_CREATE;
  }

  const std::uint32_t RASTERSIZE = std::uint32_t{RAWWIDTH} * RAWHEIGHT;
  bool WRITTEN = true;
  if (TRANSPOSE == 0) {
    WRITTEN = std::fwrite(IMAGEBUFFER, 1, RASTERSIZE, RAWFILE) == RASTERSIZE;
  } else {
    // Row by row from a buffer of RAWWIDTH columns of RAWHEIGHT bytes.
    for (std::uint32_t ROW = 0; ROW < RAWHEIGHT && WRITTEN; ++ROW) {
      for (std::uint32_t COL = 0; COL < RAWWIDTH; ++COL) {
        const std::uint8_t BYTE = IMAGEBUFFER[COL * RAWHEIGHT + ROW];
        if (std::putc(BYTE, RAWFILE) != BYTE) {
          WRITTEN = false;
          break;
        }
      }
    }
  }
  // The last buffered bytes reach the file only on closing, so a failed
  // close is a failed write too.
  if (std::fclose(RAWFILE) != 0) WRITTEN = false;
  if (!WRITTEN) return PCX_CREATE;

  console::release(IMAGEBUFFER);
  return PCX_OK;
}
