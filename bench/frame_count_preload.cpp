// Preloaded into a program (LD_PRELOAD) by video_run_bench: counts the frames
// libavcodec hands out through avcodec_receive_frame, in whatever library of
// the program calls it, and writes the count as one decimal line to the
// file named by FRAME_COUNT_FILE when the program ends. The program may load
// libavcodec privately (a module opened with dlopen), so the real function is
// looked up in the library itself, already loaded by then.
#include <dlfcn.h>
extern "C" {
#include <libavcodec/version.h>
#include <libavutil/macros.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>

struct AVCodecContext;
struct AVFrame;

namespace {

std::atomic<unsigned long long> frames{0};

using ReceiveFrame = int (*)(AVCodecContext*, AVFrame*);

ReceiveFrame real_receive_frame() {
  static const auto real = [] {
    void* library =
        dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_LAZY | RTLD_NOLOAD);
    return reinterpret_cast<ReceiveFrame>(
        dlsym(library != nullptr ? library : RTLD_NEXT, "avcodec_receive_frame"));
  }();
  return real;
}

[[gnu::destructor]] void write_count() {
  const char* name = std::getenv("FRAME_COUNT_FILE");
  if (name == nullptr) return;
  if (std::FILE* f = std::fopen(name, "w")) {
    std::fprintf(f, "%llu\n", frames.load());
    std::fclose(f);
  }
}

}  // namespace

extern "C" [[gnu::visibility("default")]] int avcodec_receive_frame(AVCodecContext* codec,
                                                                    AVFrame* frame) {
  const int rc = real_receive_frame()(codec, frame);
  if (rc == 0) frames.fetch_add(1, std::memory_order_relaxed);
  return rc;
}
