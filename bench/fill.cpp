// The directory list filled on a change of drive, against its floor: for
// each folder of ROOT (300, 3000, 30000, each with that many subfolders)
// the time from choosing the drive in the drive box until the directory
// list is painted, and the time of the floor (fill.h) for the same folder,
// in alternating rounds after one of each to warm up; a round at 300
// folders is the mean of ten fills. Prints a Markdown table: medians and
// best rounds in milliseconds, and their ratios.
//
// Usage: bench_fill ROOT [ROUNDS]   (bench/fill_bench.sh makes ROOT)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/fill.h"
#include "vcl/application.h"
#include "vcl/form.h"

namespace {

// Takes its own copy because it sorts, so the caller's runs keep their order. An even count
// averages the two middle values: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5. The list must not be
// empty; main ensures that by insisting on at least one round.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// `letter` must be upper case: 'D' becomes 'd', which is compared with the first character of each
// line. A missing drive ends the program, so callers can use the index unchecked.
int LineOf(const vcl::TDriveComboBox& box, char letter) {
  const std::vector<vcl::TListLine>& lines = box.Lines();
  const char lower = static_cast<char>(letter - 'A' + 'a');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].text.empty() && lines[i].text[0] == lower) return static_cast<int>(i);
  }
  std::fprintf(stderr, "bench_fill: no drive %c: in the drive box\n", letter);
  std::exit(1);
}

void Check(bool good, const std::string& what) {
  if (good) return;
  std::fprintf(stderr, "bench_fill: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_fill ROOT [ROUNDS]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  Check(rounds > 0, "ROUNDS must be a positive number");
  vcl::TApplication application(argc, argv);
  const fillbench::Folders folders = fillbench::PrepareDrives(root);

  vcl::TForm form;
  form.SetClientSize(420, 520);
  auto* box = new vcl::TDriveComboBox(&form);
  box->SetBounds(10, 10, 400, 24);
  auto* list = new vcl::TDirectoryListBox(&form);
  list->SetBounds(10, 50, 400, 460);
  box->SetDirList(list);
  form.Show();
  fillbench::WaitUntilPainted(*list);
  const int home = LineOf(*box, 'C');
  const int away = LineOf(*box, folders.letter);
  fillbench::Floor floor;

  std::printf(
      "| folders | chooser, median ms | best | floor, median ms | best | "
      "chooser / floor, medians | best runs |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const int count : {300, 3000, 30000}) {
    const std::string name = std::to_string(count);
    const std::string windowsPath = folders.windowsRoot + "\\" + name;
    const std::string hostPath = folders.hostRoot + "/" + name;
    std::vector<double> chooser;
    std::vector<double> bare;
    // A round's figure is the mean of enough fills to last a few tens of
    // milliseconds: a single fill of a few hundred folders takes a few, of
    // the order of the machine's own jitter.
    const int fills = std::max(1, 3000 / count);
    auto runChooser = [&] {
      double ms = 0;
      for (int fill = 0; fill < fills; ++fill) {
        fillbench::SetDriveDirectory(windowsPath);
        fillbench::OpenList(*box, away);
        ms += Milliseconds([&] {
          fillbench::TakeLine(*box);
          fillbench::WaitUntilPainted(*list);
        });
        Check(list->Directory() == windowsPath, "the list is not on " + windowsPath);
        const int levels = static_cast<int>(list->Lines().size()) - count;
        Check(levels > 0 && list->Lines()[static_cast<std::size_t>(levels)].indent > 0,
              "the list does not show the " + name + " folders of " + windowsPath);
        fillbench::OpenList(*box, home);  // back, untimed
        fillbench::TakeLine(*box);
        fillbench::WaitUntilPainted(*list);
      }
      return ms / fills;
    };
    auto runFloor = [&] {
      double ms = 0;
      for (int fill = 0; fill < fills; ++fill) {
        int lines = 0;
        ms += Milliseconds([&] { lines = floor.Fill(hostPath); });
        Check(lines == count, "the floor does not show the " + name + " folders of " + hostPath);
        // Back to C:'s few lines, untimed, as the chooser goes back: each
        // timed fill starts from a short list, so that both pay for a list
        // that grows its scroll bar.
        floor.Fill(folders.homeHost);
      }
      return ms / fills;
    };
    for (int round = -1; round < rounds; ++round) {
      const bool chooserFirst = round % 2 == 0;
      const double first = chooserFirst ? runChooser() : runFloor();
      const double second = chooserFirst ? runFloor() : runChooser();
      if (round < 0) continue;  // warming up
      chooser.push_back(chooserFirst ? first : second);
      bare.push_back(chooserFirst ? second : first);
    }
    std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |\n", count, Median(chooser),
                Best(chooser), Median(bare), Best(bare), Median(chooser) / Median(bare),
                Best(chooser) / Best(bare));
    std::fflush(stdout);
  }
  return 0;
}
