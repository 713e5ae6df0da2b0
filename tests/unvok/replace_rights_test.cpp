// Replacing a file never hands it, or rights on it, to anyone else: run as
// root the replacement keeps the old owner and group (set-ID bits only with
// them), a file no one may write is not replaced, and a replacement that
// cannot keep the owner or cannot be renamed over the old file is refused
// with the old file kept and nothing left beside it; the access control list
// is the old file's exactly. Through the built
// program on the real system, as root (the users' files are made with
// chown) and as an ordinary user through setpriv.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t user = 1000;    // an ordinary user
constexpr uid_t other = 65534;  // another one (nobody)

const std::string new_data = "the archive's F.TXT\r\n";
const std::string old_data = "the owner's own F.TXT\n";

std::string cannot_create(const std::string& name) {
  return "\r\nUnable to create file: " + name + hint_text;
}

// The program as root with some capabilities dropped, or as another user:
// the words setpriv takes before the program.
std::vector<std::string> as_user(uid_t uid) {
  return {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups"};
}
const std::vector<std::string> root_without_fowner = {"--inh-caps=-fowner",
                                                      "--bounding-set=-fowner"};

// Why these tests cannot run here, or empty.
std::string cannot_run() {
  if (::geteuid() != 0) return "needs root: files of other users are made with chown";
  const ProcessResult r = run_process("/usr/bin/setpriv", {"--reuid=1000", "/bin/true"}, "", "/");
  if (r.exit_code != 0) return "setpriv cannot change the user here";
  return "";
}

struct Status {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

Status status_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

TEST(ReplaceRights, OwnerGroupAndSetIdBitsAreKeptOrTheFileIsRefused) {
  const std::string why = cannot_run();
  if (!why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    std::vector<std::string> setpriv;  // empty: the program runs as root
    mode_t folder_mode;                // of OUT, owned by folder_owner
    uid_t folder_owner;
    Status old;  // of OUT/F.TXT, which holds old_data
    std::vector<std::string> arguments;
    std::string answers;
    int code;
    std::string console;  // after the banner
    Status after;         // of OUT/F.TXT; its contents are new_data when code is 0
  };
  const std::string extracting_f = extracting + "OUT/F.TXT";
  const std::string question =
      "\r\nFile already exists: OUT/F.TXT\r\nDo you want to overwrite it (Y or N) ? ";
  const Case cases[] = {
      {"set-user-ID file of a user, as root",
       {},
       0755,
       user,
       {user, user, 04755},
       {"-o"},
       "",
       0,
       extracting_f,
       {user, user, 04755}},
      {"set-group-ID file of a user and another group, as root",
       {},
       0755,
       user,
       {user, other, 02750},
       {"-o"},
       "",
       0,
       extracting_f,
       {user, other, 02750}},
      {"file of another user, answered y, as root",
       {},
       0755,
       0,
       {other, user, 0640},
       {},
       "y\n",
       0,
       question + extracting_f,
       {other, user, 0640}},
      {"read-only file of a user, as root",
       {},
       0755,
       user,
       {user, user, 0444},
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       {user, user, 0444}},
      {"read-only file, not asked about, as root",
       {},
       0755,
       user,
       {user, user, 0555},
       {},
       "y\n",
       1,
       cannot_create("OUT/F.TXT"),
       {user, user, 0555}},
      {"group-writable file of another user, as a user",
       as_user(user),
       0777,
       user,
       {other, user, 0666},
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       {other, user, 0666}},
      {"file of another user in a sticky folder, as a user",
       as_user(user),
       01777,
       0,
       {other, other, 0666},
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       {other, other, 0666}},
      // Root without the right to pass the sticky bit: the owner is kept but
      // the folder refuses the rename, which is then reported.
      {"rename refused in a sticky folder, as root without CAP_FOWNER",
       root_without_fowner,
       01777,
       other,
       {user, user, 0644},
       {"-o"},
       "",
       1,
       extracting_f + cannot_create("OUT/F.TXT"),
       {user, user, 0644}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    ASSERT_EQ(::chmod(t.folder.path().c_str(), 0755), 0);
    ArchiveBuilder b;
    t.write("A.VOK", b.stored("F.TXT", new_data).end().bytes());
    t.make_folder("OUT");
    t.write("OUT/F.TXT", to_bytes(old_data));
    const std::string out = t.folder / "OUT";
    const std::string f = t.folder / "OUT/F.TXT";
    ASSERT_EQ(::chown(f.c_str(), c.old.owner, c.old.group), 0);
    ASSERT_EQ(::chmod(f.c_str(), c.old.mode), 0);
    ASSERT_EQ(::chown(out.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.folder_mode), 0);

    std::vector<std::string> args = c.setpriv;
    args.push_back(UNVOK_BINARY);
    for (const char* word : {"A.VOK", "OUT"}) args.push_back(word);
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult r = run_process("/usr/bin/setpriv", args, c.answers, t.folder.path());

    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.output, banner + c.console);
    const Status after = status_of(f);
    EXPECT_EQ(after.owner, c.after.owner);
    EXPECT_EQ(after.group, c.after.group);
    EXPECT_EQ(after.mode, c.after.mode) << std::oct << after.mode;
    EXPECT_EQ(t.text("OUT/F.TXT"), c.code == 0 ? new_data : old_data);
    // Nothing is left beside it.
    EXPECT_EQ(t.listing(), (std::vector<std::string>{"A.VOK", "OUT", "OUT/F.TXT"}));
  }
}

// An access control list as the system stores it: a version word, then per
// entry a tag, permissions and the user's or group's number.
std::string access_list(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string bytes;
  auto put = [&bytes](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}
// The entries' tags; the owner's, the owning group's, the mask's and the
// others' entries name no user or group (no_id).
constexpr std::uint32_t user_obj = 0x01, named_user = 0x02, group_obj = 0x04, mask = 0x10,
                        others = 0x20, no_id = 0xFFFFFFFF;
const char access_name[] = "system.posix_acl_access";
const char default_name[] = "system.posix_acl_default";

// The list of the file, empty when it has none.
std::string list_of(const std::string& path) {
  char bytes[4096];
  const ssize_t n = ::lgetxattr(path.c_str(), access_name, bytes, sizeof bytes);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

// The replacement has exactly the old file's access list: a user the old
// list shut out stays shut out, and a user the folder's default list names
// gets no access the old file did not give.
TEST(ReplaceRights, AccessListIsTheOldFilesExactly) {
  const std::string why = cannot_run();
  if (!why.empty()) GTEST_SKIP() << why;
  // nobody may not read, though others may.
  const std::string shut_out = access_list({{user_obj, 6, no_id},
                                            {named_user, 0, other},
                                            {group_obj, 4, no_id},
                                            {mask, 4, no_id},
                                            {others, 4, no_id}});
  // Files made in the folder give nobody read and write access.
  const std::string folder_default = access_list({{user_obj, 7, no_id},
                                                  {named_user, 6, other},
                                                  {group_obj, 5, no_id},
                                                  {mask, 7, no_id},
                                                  {others, 5, no_id}});
  struct Case {
    const char* what;
    std::string old_list;      // empty: none
    bool folder_gives_nobody;  // the folder's default list names nobody
  };
  const Case cases[] = {
      {"a list that shuts a user out", shut_out, false},
      {"no list, in a folder whose new files name a user", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    ArchiveBuilder b;
    t.write("A.VOK", b.stored("F.TXT", new_data).end().bytes());
    t.make_folder("OUT");
    t.write("OUT/F.TXT", to_bytes(old_data));
    const std::string out = t.folder / "OUT";
    const std::string f = t.folder / "OUT/F.TXT";
    ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
    if (!c.old_list.empty() &&
        ::setxattr(f.c_str(), access_name, c.old_list.data(), c.old_list.size(), 0) != 0) {
      GTEST_SKIP() << "access lists cannot be set here: " << std::strerror(errno);
    }
    if (c.folder_gives_nobody && ::setxattr(out.c_str(), default_name, folder_default.data(),
                                            folder_default.size(), 0) != 0) {
      GTEST_SKIP() << "access lists cannot be set here: " << std::strerror(errno);
    }
    const std::string before = list_of(f);
    const ProcessResult r = t.run({"A.VOK", "OUT", "-o"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(t.text("OUT/F.TXT"), new_data);
    EXPECT_EQ(list_of(f), before);
    EXPECT_EQ(status_of(f).mode, 0644u);
  }
}

}  // namespace
}  // namespace vok_test
