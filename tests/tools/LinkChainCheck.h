#pragma once
// An output behind a chain of symbolic links, for the commands that write
// one: a chain the system follows is written through however long its link
// texts are together, each link staying a link; where the chain cannot be
// followed, the command's one line gives the system's reason for the step
// that failed, and names a FIFO only for a FIFO. Shared by the tests of both
// tools.

#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ProgramCopy.h"
#include "tests/core/ProgramRun.h"
#include "tests/tools/InterruptCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zantest {

// The words that make a command write output.
using OutputWords = std::function<std::vector<std::string>(const std::string& output)>;

// tool is the name the command's lines start with; fifo what it says of a
// FIFO; folder is the test's own. As root, the chain through a folder only
// its owner may search is tried as nobody: program, and whatever words
// names, must be where nobody reaches them (a ProgramCopy).
inline void expectOutputsBehindLinkChains(const std::string& program, const std::string& tool,
                                          const OutputWords& words, const std::string& fifo,
                                          const std::string& folder)
{
  // Another user walks the folder where root may not see EACCES.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string file = folder + "/file";
  std::ofstream(file) << "old";
  makeLinkChain(folder, "chain", 3, "file", longLinkSteps());
  const ProgramRun written = runBounded(program, words(folder + "/chain"));
  EXPECT_EQ(written.status, 0) << written.err;
  for (const char* link : {"chain", "chain-1", "chain-2"})
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + link)) << link;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  EXPECT_NE(bytesOf(file), "old");
  std::string unreached;
  {
    const RefusedLinkChains refused(folder);
    for (const RefusedLinkChains::Chain& chain : refused.chains) {
      SCOPED_TRACE(chain.path);
      // A loop and a FIFO are refused before anything is read (answer 2);
      // the writers' own failures answer 1.
      const bool beforeReading = chain.error == ELOOP || chain.error == 0;
      const std::string reason = chain.error != 0 ? std::strerror(chain.error) : fifo;
      const std::vector<std::string> command = words(chain.path);
      ProgramRun run;
      if (chain.error == EACCES && ::geteuid() == 0) {
        // Where nobody cannot enter the folder, it would see EACCES there.
        unreached = nobodyCannotEnter({folder, std::filesystem::path(program).parent_path().string()});
        if (!unreached.empty())
          continue;
        run = runBounded(kSetpriv, wordsAsNobody(program, command));
      } else {
        run = runBounded(program, command);
      }
      EXPECT_EQ(run.status, beforeReading ? 2 : 1) << "137: still waiting after 60 s";
      EXPECT_EQ(run.err, tool + ": cannot write " + chain.path + ": " + reason + "\n");
    }
  }
  EXPECT_EQ(temporaryFiles(folder), std::vector<std::string>());
  if (!unreached.empty())
    ZAN_SKIP_LACKING(kLackingSharedTmpdir) << unreached << ": the chain through a folder only its owner may search "
                                           << "was left out";
}

} // namespace zantest
