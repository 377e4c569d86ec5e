// Where the camera pipes of this user live: the same rule for the page and the companion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CameraPipePath.h"

namespace {

/// Sets or clears an environment variable for one test and puts it back afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(CameraPipePath, PipesLiveWithTheUserWhoRunsTheProgram) {
  char made[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::string runtime = made;
  const std::string slashed = runtime + "/";
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* name;
    const char* runtime;  // XDG_RUNTIME_DIR (null: unset)
    const char* tmpdir;   // TMPDIR (null: unset)
    std::string pipe;
    std::string expected;
  } cases[] = {
      {"runtime folder", made, nullptr, "Orv_p_cam", runtime + "/Orv_p_cam"},
      {"runtime folder with a slash", slashed.c_str(), nullptr, "Orv_p_cam",
       runtime + "/Orv_p_cam"},
      {"no runtime folder", nullptr, nullptr, "Orv_p_swj_cam", "/tmp/Orv_p_swj_cam-" + uid},
      {"runtime folder that does not exist", "/nonexistent/run/user/4242", "/var/tmp/",
       "Orv_p_cam-x", "/var/tmp/Orv_p_cam-x-" + uid},
      {"relative runtime folder", "run", nullptr, "Orv_p_cam", "/tmp/Orv_p_cam-" + uid},
      {"absolute name", made, nullptr, "/srv/pipe", "/srv/pipe"},
  };
  for (const Case& c : cases) {
    EnvVar r("XDG_RUNTIME_DIR", c.runtime);
    EnvVar t("TMPDIR", c.tmpdir);
    EXPECT_EQ(orv::cam::userPipePath(c.pipe), c.expected) << c.name;
  }
  ::rmdir(made);
}

}  // namespace
