// Makes the two field sensitivity networks (data/OffSenweight, data/DF_Senweight) from
// the description in tools/fieldnets.txt: for each network the sensitivity it is to
// learn (a bump over the pitch), how the player scales its inputs and reads its output,
// its hidden layer, the sample grid and the training settings. Each network is trained
// with the network library's back-propagation from a fixed seed and written with its
// SaveNet, so the output is the same byte for byte on every run.
//
// Usage: mkfieldnets <description> <output directory>
// Writes one file per network, named as the description names it, and prints for each
// the largest difference between the sensitivity the player will read from the written
// file and the target; fails when it exceeds the network's tolerance.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bpn.h"
#include "tools/netdescription.h"

namespace {

struct NetDescription {
  std::string name;
  double cx = 0.0, cy = 0.0;            // centre of the bump
  double sx = 1.0, sy = 1.0;            // T = exp(-((x - cx)^2 / sx + (y - cy)^2 / sy))
  double in_x = 52.5, in_y = 35.0;      // inputs x / in_x and |y| / in_y
  double out_a = 1.0, out_b = 0.0;      // the player reads sensitivity = o * out_a + out_b
  double x0 = -52.5, x1 = 52.5, y0 = 0.0, y1 = 34.0, step = 1.5;
  NetTraining training{6, BPN::FUNC_TANSIG, BPN::FUNC_TANSIG};
};

// Reads the description; false with a message on the first line it cannot read.
bool ReadNets(const char* path, std::vector<NetDescription>& nets) {
  NetDescription* net = nullptr;
  const bool read = ReadDescriptionLines("mkfieldnets", path, [&](const std::string& key, std::istringstream& words) {
    bool ok = true;
    if (key == "net") {
      nets.emplace_back();
      net = &nets.back();
      ok = static_cast<bool>(words >> net->name);
    } else if (net == nullptr) {
      ok = false;
    } else if (key == "centre") {
      ok = static_cast<bool>(words >> net->cx >> net->cy);
    } else if (key == "spread") {
      ok = static_cast<bool>(words >> net->sx >> net->sy) && net->sx > 0 && net->sy > 0;
    } else if (key == "inputs") {
      ok = static_cast<bool>(words >> net->in_x >> net->in_y) && net->in_x > 0 && net->in_y > 0;
    } else if (key == "output_read") {
      ok = static_cast<bool>(words >> net->out_a >> net->out_b) && net->out_a != 0.0;
    } else if (key == "samples") {
      ok = static_cast<bool>(words >> net->x0 >> net->x1 >> net->y0 >> net->y1 >> net->step) &&
           net->step > 0 && net->x1 >= net->x0 && net->y1 >= net->y0;
    } else if (!ReadTrainingKey(key, words, net->training, ok)) {
      ok = false;
    }
    return ok;
  });
  if (!read) return false;
  if (nets.empty()) std::fprintf(stderr, "mkfieldnets: %s names no network\n", path);
  return !nets.empty();
}

double Target(const NetDescription& s, double x, double y) {
  const double dx = x - s.cx, dy = y - s.cy;
  return std::exp(-(dx * dx / s.sx + dy * dy / s.sy));
}

// Trains one network; writes it and returns the largest difference of the written
// network's reading from the target over the samples (negative on failure).
double MakeNet(const NetDescription& s, const std::string& directory) {
  std::vector<double> inputs, targets, truth;
  const int nx = static_cast<int>(std::floor((s.x1 - s.x0) / s.step + 1e-9)) + 1;
  const int ny = static_cast<int>(std::floor((s.y1 - s.y0) / s.step + 1e-9)) + 1;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      const double x = s.x0 + i * s.step, y = s.y0 + j * s.step;
      const double t = Target(s, x, y);
      inputs.push_back(x / s.in_x);
      inputs.push_back(std::fabs(y) / s.in_y);
      targets.push_back((t - s.out_b) / s.out_a);
      truth.push_back(t);
    }
  }
  const int count = nx * ny;

  const std::string path = directory + "/" + s.name;
  BPN net;
  if (!TrainAndSave(s.training, 2, inputs, targets, path, net)) {
    std::fprintf(stderr, "mkfieldnets: cannot write %s\n", path.c_str());
    return -1.0;
  }
  // Check what the player will read: the network as loaded from the written text.
  BPN written;
  if (!written.RestoreNet(path.c_str())) {
    std::fprintf(stderr, "mkfieldnets: cannot read back %s\n", path.c_str());
    return -1.0;
  }
  double worst = 0.0;
  for (int k = 0; k < count; ++k) {
    double o = 0.0;
    written.SimulateNet(&inputs[2 * k], 2, &o, 1);
    worst = std::fmax(worst, std::fabs(o * s.out_a + s.out_b - truth[k]));
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfieldnets <description> <output directory>\n");
    return 2;
  }
  std::vector<NetDescription> nets;
  if (!ReadNets(argv[1], nets)) return 1;
  int status = 0;
  for (const NetDescription& s : nets) {
    const double worst = MakeNet(s, argv[2]);
    if (worst < 0.0) return 1;
    std::printf("%s: largest difference from the target %.4f (tolerance %.4f)\n", s.name.c_str(), worst,
                s.training.tolerance);
    if (worst > s.training.tolerance) status = 1;
  }
  return status;
}
