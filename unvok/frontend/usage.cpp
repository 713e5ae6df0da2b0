/*
 * Expands a usage template for the running system and ends the run with it. The banner is a plain
 * show call, while the usage path copies the template into a local buffer, replacing its two marks
 * from conventions(), and leaves through exit_step. Both marks need state.sys to be set first.
 */
#include "frontend/usage.h"

#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

// '@' stands for the program name, '%' for the switch character of this system.
const char usage_text[] =
    "\r\n"
    "Usage:  @ <archive name> [%o] [%q] [%l] [%t] [%g<password>] [<path>]\r\n"
    "Where:\r\n"
    "      <archive name> is the name of the compressed archive file\r\n"
    "      <path> is the location to put the extracted files\r\n"
    "      %o = Overwrite existing files when extracting\r\n"
    "      %q = Quiet, do not display messages\r\n"
    "      %l = List the files of the archive, extract nothing\r\n"
    "      %t = Test the files of the archive, write nothing\r\n"
    "      %g<password> = use password on Garbled archive\r\n"
    "\r\n"
    "Please refer to the VOK program and documentation for more information.\r\n"
    "\r\n"
    "This extractor may be copied and given away freely, provided that it is\r\n"
    "passed on unchanged and that nothing is charged for it beyond the cost\r\n"
    "of the medium.\r\n"
    "\r\n"
    "It may travel together with the archives it is meant to extract, and it\r\n"
    "may be included in collections of free programs, as long as this notice\r\n"
    "stays with it.\r\n";

// Kept apart from usage_text because it is shown after quiet is cleared, and copied without mark
// replacement.
const char inquiries_text[] =
    "\r\n"
    "Inquiries:\r\n"
    "      VOK Archive Support\r\n"
    "      Post Box 100\r\n"
    "      Example Town";

}  // namespace

void show_banner() { show("\r\nUNVOK  extracts the files of a VOK archive\r\n"); }

void show_usage_and_exit() {
  const Conventions c = state.sys->conventions();
  char text[sizeof usage_text + 256];
  std::size_t n = 0;
  for (const char* at = usage_text; *at != 0; ++at) {
    if (*at == '@') {
      // n counts the whole text, not the name: '@' stands at index 10, so at most 54 name
      // characters fit below 64. A second '@' beyond index 63 would expand to nothing.
      for (const char* name = c.program_name; *name != 0 && n < 64; ++name) text[n++] = *name;
    } else if (*at == '%') {
      text[n++] = c.switch_chars[0];
    } else {
      text[n++] = *at;
    }
  }
  text[n] = 0;
  show(text);
  // Set only after the usage text, since show ignores quiet once exit_code is nonzero.
  state.front.exit_code = 1;
  state.front.quiet = 0;
  show(inquiries_text);
  exit_step();
}

}  // namespace unvok
