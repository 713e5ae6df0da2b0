// The TRISNAP module: the capture program.
//
// trisnap [-o] filename
//
// Starts the graphics library, reads the command line, prints what will
// happen, then runs four stages on one request record and one pixel buffer:
// the live focus window (the 100 x 100 centre of a 320x200 picture, captured
// and redrawn until a key is waiting) and three full captures, 320x200 with
// 64 gray levels, 640x200 and 640x480 (interlaced) with 16. Each capture
// runs while the previous picture is still shown; the screen mode changes
// only after it. With -o each full picture is saved from the screen as a PCX
// file named from the first six characters of the name word.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "digitize.h"
#include "host/digitizer_probe.h"
#include "host/host_config.h"
#include "host/station.h"
#include "media/media_scene.h"
#include "pcx/pcx.h"
#include "picture_display.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "png/png.h"
#include "status.h"
#include "trisnap_state.h"
#include "vga.h"

namespace {

// The pixel buffer holds the largest capture: 640 columns of 480 rows.
constexpr std::uint32_t RASTERSIZE = 307200;

// The printer port the digitizer sits on.
constexpr std::uint16_t DIGITIZERPORT = 0x3BC;
constexpr std::uint16_t THISCOMPUTER = 5;

// Graphics-library modes of the 16-colour pictures, and the mark of a
// picture shown on the 256-colour screen already there.
constexpr int MODE640X200 = 0;
constexpr int MODE640X480 = 2;
constexpr int SAMESCREEN = -1;

// Base names keep at most this many characters before the resolution tag.
constexpr std::size_t BASENAMELENGTH = 6;
// Room for the folder part of the name word, kept as given.
constexpr std::size_t FOLDERSIZE = 4096;
// Room for a folder part, a base name of six characters of up to four bytes
// each, a two-letter tag, ".PCX" and the terminator.
constexpr std::size_t NAMESIZE = FOLDERSIZE + 4 * BASENAMELENGTH + 6 + 1;

enum STAGE { FOCUS, LOW, MID, HIGH };

// 1 when each saved picture is also written as a PNG file beside its PCX
// file (TRISNAP_FORMAT), else 0.
std::uint16_t SAVEPNGFILES = 0;

// What each stage writes into REQ, and how its picture is shown and saved.
// The port, computer type, passes, flags and buffer are written at the focus
// stage only; the window's first line and pixel are written at the focus and
// low stages only and stay 0 after. A picture on the 256-colour screen is
// drawn by DISPLAYPICTDATA1, one in a 16-colour mode (set after the capture,
// with the 16-level gray palette) by DISPLAYPICTDATA2. The PCX geometry is
// bits per pixel, planes and bytes per line of one plane; the file's width
// and height are the picture's.
struct STAGEREQUEST {
  HORIZMODE HMODE;
  VERTMODE VMODE;
  bool SETSWINDOWSTART;
  std::uint16_t FIRSTLINE;
  std::uint16_t FIRSTPIXEL;
  std::uint16_t LASTLINE;
  std::uint16_t LASTPIXEL;
  int GRAPHMODE;  // SAMESCREEN or a 16-colour graphics mode
  std::uint16_t BITSPERPIXEL;
  std::uint16_t PLANES;
  std::uint16_t BYTESPERLINE;
};

constexpr STAGEREQUEST REQUESTTABLE[] = {
    /* FOCUS */ {LORES, NONINTERLACED, true, 50, 110, 150, 210, SAMESCREEN, 0, 0, 0},
    /* LOW   */ {LORES, NONINTERLACED, true, 0, 0, 200, 320, SAMESCREEN, 8, 1, 320},
    /* MID   */ {HIRES, NONINTERLACED, false, 0, 0, 200, 640, MODE640X200, 1, 4, 80},
    /* HIGH  */ {HIRES, INTERLACED, false, 0, 0, 480, 640, MODE640X480, 1, 4, 80},
};

// The result of a capture. A capture that gave up (the digitizer stopped
// answering, or, for a picture to be saved, samples could not all be taken
// in time; a focus frame with gaps is shown all the same) has no picture to
// show or save: the run ends in text mode with the message and
// PICTUREINCOMPLETE. Files already written for earlier pictures stay.
void CHECKCAPTURE(std::uint16_t RESULT, bool WHOLEPICTURE) {
  if (RESULT != NORESPONSE && !(WHOLEPICTURE && RESULT == INCOMPLETE)) return;
  restorecrtmode();
  std::printf(RESULT == NORESPONSE ? "Digitize - Digitizer not responding\n"
                                   : "Digitize - picture incomplete\n");
  console::exit_program(PICTUREINCOMPLETE);
}

void FILLREQ(STAGE WHICH) {
  const STAGEREQUEST& ROW = REQUESTTABLE[WHICH];
  if (WHICH == FOCUS) {
    REQ.COMPUTERTYPE = static_cast<COMPUTER>(THISCOMPUTER);
    REQ.PRTBASE = DIGITIZERPORT;
    REQ.NUMBEROFPASSES = 1;
    REQ.FLAGS = 0;
    REQ.PICTBUF = PICTUREDATA;
  }
  REQ.HMODE = ROW.HMODE;
  REQ.VMODE = ROW.VMODE;
  if (ROW.SETSWINDOWSTART) {
    REQ.FIRSTLINE = ROW.FIRSTLINE;
    REQ.FIRSTPIXEL = ROW.FIRSTPIXEL;
  }
  REQ.LASTLINE = ROW.LASTLINE;
  REQ.LASTPIXEL = ROW.LASTPIXEL;
}

// One full capture: the stage's request, the picture shown as the table
// says while the previous one stays on the screen until the capture is done,
// and, when PCXNAME is given, saved from the screen. A picture whose samples
// could not all be taken in time ends the program before it is shown or
// saved.
void CAPTURESTAGE(STAGE WHICH, const char* PCXNAME, const char* PNGNAME) {
  const STAGEREQUEST& ROW = REQUESTTABLE[WHICH];
  FILLREQ(WHICH);
  INITIALIZEDIGITIZER(&REQ);
  const std::uint16_t RESULT = GETPICTURE();
  CHECKCAPTURE(RESULT, true);
  if (ROW.GRAPHMODE == SAMESCREEN) {
    COLCENTEROFFSET = 0;
    ROWCENTEROFFSET = 0;
    DISPLAYPICTDATA1(PICTUREDATA);
  } else {
    setgraphmode(ROW.GRAPHMODE);
    LOADGRAY16PALETTE();
    DISPLAYPICTDATA2(PICTUREDATA);
  }
  if (PCXNAME != nullptr) {
    WRITEPCXFILE(
        PCXNAME, ROW.BITSPERPIXEL, static_cast<std::uint16_t>(REQ.LASTPIXEL - REQ.FIRSTPIXEL),
        static_cast<std::uint16_t>(REQ.LASTLINE - REQ.FIRSTLINE), ROW.PLANES, ROW.BYTESPERLINE);
    if (PNGNAME != nullptr &&
        WRITEPNGFILE(PNGNAME, static_cast<std::uint16_t>(REQ.LASTPIXEL - REQ.FIRSTPIXEL),
                     static_cast<std::uint16_t>(REQ.LASTLINE - REQ.FIRSTLINE)) != 0) {
      restorecrtmode();
      console::exit_program(PCX_CREATE);
    }
  }
}

void PRINTUSAGE() {
  std::printf("\nThis program digitizes, displays and optionally\n");
  std::printf("saves in PCX format a single digitized image in\n");
  std::printf("three different resolutions. Its usage is as follows:\n\n");
  std::printf("trisnap [-o] filename <cr>\n");
  std::printf("  -o creates output PCX files\n");
  std::printf("  filename is name given to the PCX file(s). Do not\n");
  std::printf("  specify a file extension, it will be provided.\n\n");
}

[[noreturn]] void SHOWHELP() {
  PRINTUSAGE();
  console::exit_program(1);
}

// trisnap --help and trisnap --version, each the only word of the command
// line: the usage text with the other forms and the settings, or the
// version, on standard output, status 0 (1 when it cannot be written),
// before the emulated PC is made. Any other word starting with "--" stays
// an invalid switch.
void ANSWERINFORMATIONREQUEST(int ARGC, char** ARGV) {
  if (ARGC != 2) return;
  if (std::strcmp(ARGV[1], "--version") == 0) {
    std::printf("trisnap %s\n", TRISNAP_VERSION);
  } else if (std::strcmp(ARGV[1], "--help") == 0) {
    PRINTUSAGE();
    std::printf("trisnap --help     shows this text\n");
    std::printf("trisnap --version  shows the program's version\n\n");
    std::printf("Settings from the environment: TRISNAP_SCENE, TRISNAP_DISPLAY,\n");
    std::printf("TRISNAP_SCREENDUMP, TRISNAP_REALTIME, TRISNAP_MEMORY, TRISNAP_VGA,\n");
    std::printf("TRISNAP_DIGITIZER, TRISNAP_TRACE, TRISNAP_PORT, TRISNAP_FORMAT,\n");
    std::printf("TRISNAP_PROBE;\n");
    std::printf("see trisnap(1).\n");
  } else {
    return;
  }
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

// NAME = FOLDER, BASE and TAG, with the letters a to z of BASE and TAG in
// upper case (the bytes of other characters, and the folder, are left as
// they are).
void MAKEOUTPUTNAME(char (&NAME)[NAMESIZE], const char* FOLDER, const char* BASE, const char* TAG) {
  std::snprintf(NAME, NAMESIZE, "%s%s%s", FOLDER, BASE, TAG);
  for (std::size_t I = std::strlen(FOLDER); NAME[I] != '\0'; ++I) {
    if (NAME[I] >= 'a' && NAME[I] <= 'z') NAME[I] = static_cast<char>(NAME[I] - 'a' + 'A');
  }
}

// Bytes of the UTF-8 character starting at TEXT, or 0 when TEXT does not
// start with one (a stray continuation byte, a cut or overlong sequence).
std::size_t UTF8CHARACTERBYTES(const unsigned char* TEXT) {
  const unsigned char LEAD = TEXT[0];
  std::size_t LENGTH = 0;
  if (LEAD < 0x80) return 1;
  if (LEAD >= 0xC2 && LEAD <= 0xDF)
    LENGTH = 2;
  else if (LEAD >= 0xE0 && LEAD <= 0xEF)
    LENGTH = 3;
  else if (LEAD >= 0xF0 && LEAD <= 0xF4)
    LENGTH = 4;
  else
    return 0;
  for (std::size_t I = 1; I < LENGTH; ++I) {
    if ((TEXT[I] & 0xC0) != 0x80) return 0;
  }
  if (LEAD == 0xE0 && TEXT[1] < 0xA0) return 0;   // overlong
  if (LEAD == 0xED && TEXT[1] >= 0xA0) return 0;  // surrogate
  if (LEAD == 0xF0 && TEXT[1] < 0x90) return 0;   // overlong
  if (LEAD == 0xF4 && TEXT[1] >= 0x90) return 0;  // beyond U+10FFFF
  return LENGTH;
}

// Bytes of the first COUNT characters of the LENGTH bytes at TEXT: counted
// as UTF-8 characters when all LENGTH bytes are valid UTF-8, else as bytes.
std::size_t LEADINGCHARACTERBYTES(const char* TEXT, std::size_t LENGTH, std::size_t COUNT) {
  const auto* BYTES = reinterpret_cast<const unsigned char*>(TEXT);
  std::size_t CUT = 0;
  std::size_t CHARACTERS = 0;
  for (std::size_t AT = 0; AT < LENGTH;) {
    const std::size_t STEP = UTF8CHARACTERBYTES(BYTES + AT);
    if (STEP == 0 || AT + STEP > LENGTH) return LENGTH < COUNT ? LENGTH : COUNT;
    AT += STEP;
    if (++CHARACTERS <= COUNT) CUT = AT;
  }
  return CUT;
}

// The formats of TRISNAP_FORMAT, a comma-separated list of pcx and png (the
// PCX files are always written): 1 when PNG files are asked for, else 0. A
// list with another word, or asking for PNG files from a build that cannot
// write them, ends the run with status 1 before it starts.
std::uint16_t CHOOSEFORMATS(const std::string& FORMATS) {
  std::uint16_t PNG = 0;
  std::size_t START = 0;
  while (!FORMATS.empty() && START <= FORMATS.size()) {
    const std::size_t END = std::min(FORMATS.find(',', START), FORMATS.size());
    const std::string WORD = FORMATS.substr(START, END - START);
    if (WORD == "png") {
      PNG = 1;
    } else if (WORD != "pcx") {
      std::fprintf(stderr,
                   "trisnap: TRISNAP_FORMAT=%s: \"%s\" is no format; the formats are pcx and png\n",
                   FORMATS.c_str(), WORD.c_str());
      std::exit(1);
    }
    START = END + 1;
  }
  if (PNG == 1 && !PNGWRITERPRESENT()) {
    std::fprintf(stderr,
                 "trisnap: TRISNAP_FORMAT=%s: this build writes no PNG files (the PNG library was"
                 " not found when it was built)\n",
                 FORMATS.c_str());
    std::exit(1);
  }
  return PNG;
}

void MAIN(int ARGC, char** ARGV) {
  INITGRAPHICS();
  console::clear_screen();
  std::printf("Digitize and Display Gray Scale Images in Many Resolutions\n\n");

  std::uint16_t GENPCXFILE = 0;
  std::uint16_t FILENAMECOUNTER = 0;
  const char* IMAGEFILENAME = nullptr;
  for (int ARGINDEX = 1; ARGINDEX < ARGC; ++ARGINDEX) {
    const char* WORD = ARGV[ARGINDEX];
    if (WORD[0] == '-') {
      if (WORD[1] == 'O' || WORD[1] == 'o') {
        GENPCXFILE = 1;
      } else {
        std::printf("Error - invalid cmd line switch encountered\n");
        SHOWHELP();
      }
    } else {
      if (WORD[0] == '?') SHOWHELP();
      if (FILENAMECOUNTER > 1) SHOWHELP();
      IMAGEFILENAME = WORD;
      ++FILENAMECOUNTER;
    }
  }
  if (GENPCXFILE == 1 && FILENAMECOUNTER != 1) {
    std::printf("Error - single filename required for PCX files\n");
    SHOWHELP();
  }

  char LRNAME[NAMESIZE] = "";
  char MRNAME[NAMESIZE] = "";
  char HRNAME[NAMESIZE] = "";
  char LRPNGNAME[NAMESIZE] = "";
  char MRPNGNAME[NAMESIZE] = "";
  char HRPNGNAME[NAMESIZE] = "";
  if (GENPCXFILE == 1) {
    // The folder part of the name word (up to its last '/') is kept as
    // given; the file name after it is cut before its first dot and after
    // six characters: a name in UTF-8 between characters, any other name
    // after six bytes.
    const char* FILEPART = std::strrchr(IMAGEFILENAME, '/');
    FILEPART = FILEPART == nullptr ? IMAGEFILENAME : FILEPART + 1;
    const std::size_t FOLDERLENGTH = static_cast<std::size_t>(FILEPART - IMAGEFILENAME);
    char FOLDER[FOLDERSIZE] = "";
    if (FOLDERLENGTH >= FOLDERSIZE) {
      std::fprintf(stderr, "trisnap: -o %s: the folder's name is too long\n", IMAGEFILENAME);
      console::exit_program(1);
    }
    std::memcpy(FOLDER, IMAGEFILENAME, FOLDERLENGTH);
    FOLDER[FOLDERLENGTH] = '\0';
    if (FOLDERLENGTH > 0 && !files::is_folder(FOLDER)) {
      std::fprintf(stderr, "trisnap: -o %s: there is no folder %s; nothing was captured\n",
                   IMAGEFILENAME, FOLDER);
      console::exit_program(1);
    }
    char PROCESSEDFILENAME[4 * BASENAMELENGTH + 1] = "";
    const std::size_t STRLENGTH = std::strcspn(FILEPART, ".");
    const std::size_t KEPT = LEADINGCHARACTERBYTES(FILEPART, STRLENGTH, BASENAMELENGTH);
    std::memcpy(PROCESSEDFILENAME, FILEPART, KEPT);
    PROCESSEDFILENAME[KEPT] = '\0';
    MAKEOUTPUTNAME(LRNAME, FOLDER, PROCESSEDFILENAME, "LR.PCX");
    MAKEOUTPUTNAME(MRNAME, FOLDER, PROCESSEDFILENAME, "MR.PCX");
    MAKEOUTPUTNAME(HRNAME, FOLDER, PROCESSEDFILENAME, "HR.PCX");
    MAKEOUTPUTNAME(LRPNGNAME, FOLDER, PROCESSEDFILENAME, "LR.PNG");
    MAKEOUTPUTNAME(MRPNGNAME, FOLDER, PROCESSEDFILENAME, "MR.PNG");
    MAKEOUTPUTNAME(HRPNGNAME, FOLDER, PROCESSEDFILENAME, "HR.PNG");
  }

  std::printf("Use focus window to focus camera. Then press\n");
  std::printf("any key to start the digitization process.\n");
  std::printf("Image resolutions are: 320x200, 640x200 and 640x480\n\n");
  if (GENPCXFILE == 1) {
    std::printf("Image filenames will be:\n\n");
    std::printf("  %s for the low  resolution 320x200 image\n", LRNAME);
    std::printf("  %s for the mid  resolution 640x200 image\n", MRNAME);
    std::printf("  %s for the high resolution 640x480 image\n", HRNAME);
  } else {
    std::printf("PCX files will not be generated\n");
  }
  std::printf("\nPress any key after third image to terminate program.\n\n");
  console::delay_ms(4000);

  PICTUREDATA = static_cast<std::uint8_t*>(console::alloc_zeroed(RASTERSIZE, 1));
  if (PICTUREDATA == nullptr) {
    std::printf("Digitize - Not enough memory\n");
    console::exit_program(NOTENOUGHMEMORY);
  }

  // Focus: the window is drawn where it lies in the 320x200 picture; the key
  // that ends the loop is taken and not used.
  FILLREQ(FOCUS);
  INITIALIZEDIGITIZER(&REQ);
  SET256COLORMODE();
  LOADGRAY64PALETTE();
  COLCENTEROFFSET = REQUESTTABLE[FOCUS].FIRSTPIXEL;
  ROWCENTEROFFSET = REQUESTTABLE[FOCUS].FIRSTLINE;
  while (!console::key_waiting()) {
    CHECKCAPTURE(GETPICTURE(), false);
    DISPLAYPICTDATA1(PICTUREDATA);
  }
  console::read_key();

  const bool SAVE = GENPCXFILE == 1;
  const bool SAVEPNG = SAVE && SAVEPNGFILES == 1;
  CAPTURESTAGE(LOW, SAVE ? LRNAME : nullptr, SAVEPNG ? LRPNGNAME : nullptr);
  CAPTURESTAGE(MID, SAVE ? MRNAME : nullptr, SAVEPNG ? MRPNGNAME : nullptr);
  CAPTURESTAGE(HIGH, SAVE ? HRNAME : nullptr, SAVEPNG ? HRPNGNAME : nullptr);

  console::read_key();
  restorecrtmode();
  console::release(PICTUREDATA);
  PICTUREDATA = nullptr;
  closegraph();
}

}  // namespace

int main(int argc, char** argv) {
  ANSWERINFORMATIONREQUEST(argc, argv);
  // The emulated PC the program runs on, configured by the environment;
  // kept until the process ends, however it ends.
  const host::HostConfig CONFIG = host::HostConfig::from_environment();
  SAVEPNGFILES = CHOOSEFORMATS(CONFIG.formats);
  static host::Station STATION(CONFIG, host::open_scene);
  // TRISNAP_PROBE=1 looks at the digitizer instead; the command line is not
  // read.
  if (CONFIG.probe) console::exit_program(host::probe_digitizer(STATION, CONFIG));
  MAIN(argc, argv);
  // A PCX file whose palette could not be written did not stop the run; the
  // run's status still says so.
  console::exit_program(PCXWRITEFAILURE);
}
