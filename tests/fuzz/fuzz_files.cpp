// Fuzz target: the file readers. The first byte picks the reader, the rest is the
// file's content: 0 options, 1 formation, 2 role types, 3 network, 4 kick table,
// 5 fuzzy rules, 6 tactics (a digit; other bytes count modulo 7 from '0').
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "player_harness.h"
#include "runtime/bpn.h"
#include "runtime/clientparam.h"
#include "runtime/fis.h"
#include "runtime/paramreaderutil.h"
#include "skills/skill.h"
#include "support/temp_dir.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"
#include "worldmodel/worldmodel.h"

namespace {

// The file the readers read, in a folder of the process's own that goes at its exit.
const std::string& ScratchPath() {
  static const testsupport::TempDir dir("fuzz-files");
  static const std::string path = dir.Path("input");
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzharness::StartPlayer();
  if (size == 0) return 0;
  if (!WriteScratch(data + 1, size - 1)) return 0;
  const char* path = ScratchPath().c_str();
  // The selector is a digit in the corpus files; any byte picks one of the seven.
  switch ((data[0] - '0' + 7 * 40) % 7) {
    case 0: {
      OurParamReader reader;
      reader.AddItems(ClientParam::OptionTable());
      reader.GetOptions(path);
      break;
    }
    case 1: wm::formationset.SetFormation(path); break;
    case 2: wm::playertypelib.SetPlayerTypes(path); break;
    case 3: {
      BPN net;
      net.RestoreNet(path);
      break;
    }
    case 4: Skill::kick.Planner(0).Initvpos(path); break;
    case 5: {
      FIS fis;
      fis.RestoreFIS(path);
      break;
    }
    case 6: wm::tacticmanager.Init(path); break;
  }
  std::remove(path);
  return 0;
}
