/*
 * Composes and shows the program's fixed messages. The longer ones are templates that expand joins
 * into one local buffer, filling in the program name and switch character of the running system,
 * before a single show. Apart from the banner, each message ends the run through exit_step, and
 * the place where quiet is cleared decides what a quiet run still displays.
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
    "      %g<password> = use password on Garbled archive\r\n";

// The help text's lines between the switches and the closing paragraphs:
// the switches the usage text of a mistake leaves unnamed, and these two.
const char help_lines[] =
    "      %c<code page> = read names in another DOS Code page (437, 850, 866 ...)\r\n"
    "      %r = Recover: pass a damaged header by and go on with the next entry\r\n"
    "      %g = ask for the password (or take UNVOK_PASSWORD, UNVOK_PASSWORD_FD)\r\n"
    "      %i<pattern> = extract, list or test only the entries that match\r\n"
    "      %e<pattern> = pass by the entries that match (Exclude)\r\n"
    "      %n = Never replace existing files, pass them by\r\n"
    "      %p = write the files' data to standard output (Pipe)\r\n"
    "      %j = list the files of the archive in JSON, one object a line\r\n"
    "      - as <archive name> reads the archive from standard input\r\n"
    "      --help = Show this text and end\r\n"
    "      --version = Show the version and end\r\n";

// Shared by the usage and help texts, and expanded with them, so '@' and '%' are placeholders here
// too.
const char closing_text[] =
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

// Goes to show without expand, so '@' or '%' would appear literally; it follows the usage text
// only, not the help.
const char inquiries_text[] =
    "\r\n"
    "Inquiries:\r\n"
    "      VOK Archive Support\r\n"
    "      Post Box 100\r\n"
    "      Example Town";

// Appends text to out at n, '@' becoming the program name and '%' the
// switch character of this system.
void expand(const char* text, char* out, std::size_t& n) {
  // n carries over between calls: the closing NUL is not counted in it, so the next call
  // overwrites that NUL and the texts join.
  const Conventions c = state.sys->conventions();
  for (const char* at = text; *at != 0; ++at) {
    if (*at == '@') {
      // The limit is on the position in out, not on the name's length. In the usage text '@'
      // stands at position 10, leaving room for 54 characters of the name; a '@' met at position
      // 64 or later would add nothing.
      for (const char* name = c.program_name; *name != 0 && n < 64; ++name) out[n++] = *name;
    } else if (*at == '%') {
      out[n++] = c.switch_chars[0];
    } else {
      out[n++] = *at;
    }
  }
  out[n] = 0;
}

}  // namespace

// Subject to quiet, so it has to be called after the command line is parsed for a quiet switch to
// hide it.
void show_banner() { show("\r\nUNVOK  extracts the files of a VOK archive\r\n"); }

void show_usage_and_exit() {
  // The '%' swaps are one for one, so only the program name lengthens the text, and the 256 spare
  // bytes cover its capped length.
  char text[sizeof usage_text + sizeof closing_text + 256];
  std::size_t n = 0;
  expand(usage_text, text, n);
  expand(closing_text, text, n);
  show(text);
  // Comes after the usage text on purpose: a nonzero exit_code makes messages visible, so setting
  // it earlier would show that text under quiet as well.
  state.front.exit_code = 1;
  state.front.quiet = 0;
  show(inquiries_text);
  exit_step();
}

void show_help_and_exit() {
  char text[sizeof usage_text + sizeof help_lines + sizeof closing_text + 256];
  std::size_t n = 0;
  expand(usage_text, text, n);
  expand(help_lines, text, n);
  expand(closing_text, text, n);
  // Cleared before show, as exit_code is not raised here and quiet would otherwise hide the help.
  state.front.quiet = 0;
  show(text);
  exit_step();
}

void show_version_and_exit() {
  char text[128];
  std::size_t n = 0;
  // UNVOK_VERSION is joined at compile time, so it must be a string literal, and it passes through
  // expand like the rest.
  expand("@ " UNVOK_VERSION "\r\n", text, n);
  state.front.quiet = 0;
  show(text);
  exit_step();
}

}  // namespace unvok
