// naltep_bench: runs the benchmarks side by side and prints their table.
//
//   naltep_bench --build DIR [--work DIR] [--sizes 1,20,256]
//                [--rounds N] [--startup-rounds N] [--startup-only] [--keep]
//
// --build is the build tree that holds setup and bench/; --work a folder on
// the file system to measure (default: DIR/bench-data), emptied when done
// unless --keep is given.
//
// Install throughput, for each package size: the same package installed by
// the engine (bench_engine), by the floor with each of its buffer backings
// (bench_floor), and the same 11 files unpacked by `tar -xf` from an
// archive, all into the same folder. Every program runs once to warm up,
// with its files checked byte for byte, then once per round, in an order
// that rotates from round to round; the table gives medians. Before every
// run its input is read through, so that it comes from the page cache, and
// then the files of the run before are deleted and the run starts at once.
// Nothing is synced, neither by the programs nor between runs: the files of
// a run are deleted before writeback would start, so none reaches the disk
// and no run pays for another's.
//
// Start-up: setup, bench_window (the setup window made directly with Qt)
// and bench_hello (a minimal Qt program), each until its first window has
// been painted (bench_first_paint), in turns, offscreen and, when Xvfb is
// installed, on a private X server; and, where valgrind is installed, the
// instructions each executes to its first painted window offscreen, which
// no other load on the machine changes. --startup-only measures nothing
// else.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "package_writer.h"
#include "shape.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kFloorBackings[] = {"heap", "mmap", "thp", "reuse", "reuse-thp"};

constexpr const char* kUsage =
    "naltep_bench --build DIR [--work DIR] [--sizes 1,20,256] [--rounds N] "
    "[--startup-rounds N] [--startup-only] [--keep]";

struct Options {
  fs::path build;
  fs::path work;
  // A disc's package of one and of twenty MiB, where the fixed costs show,
  // and a large one.
  std::vector<std::uint64_t> sizes = {1, 20, 256};
  int rounds = 9;
  int startupRounds = 21;
  bool startupOnly = false;
  bool keep = false;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "naltep_bench: %s\n", what.c_str());
  std::exit(1);
}

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One run of a program.
struct Sample {
  double wall = 0;           // seconds from before fork to after the child was reaped
  double cpu = 0;            // user + system seconds of the child
  long maxRssKib = 0;        // the child's peak resident set
  std::string output;        // what it wrote to stdout
  std::int64_t started = 0;  // CLOCK_MONOTONIC before fork, in ns
};

// Runs `args` with `env` added, stdout captured, stderr appended to `log`;
// stops the program after `timeoutSeconds`. Fails unless it exits with 0.
Sample Run(const std::vector<std::string>& args, const Env& env, const fs::path& log,
           unsigned timeoutSeconds) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) Fail("pipe: " + std::string(std::strerror(errno)));
  Sample sample;
  sample.started = MonotonicNs();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int null = open("/dev/null", O_RDONLY);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    alarm(timeoutSeconds);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char chunk[4096];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) sample.output.append(chunk, n);
  close(out[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  sample.wall = static_cast<double>(MonotonicNs() - sample.started) / 1e9;
  sample.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  sample.maxRssKib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& arg : args) command += arg + " ";
    Fail(command + "failed (status " + std::to_string(status) + "), see " + log.string());
  }
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads a file through, so that it sits in the page cache.
void ReadThrough(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
  }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  if (!x || !y || fs::file_size(a) != fs::file_size(b)) return false;
  std::vector<char> cx(1 << 20);
  std::vector<char> cy(1 << 20);
  while (true) {
    x.read(cx.data(), static_cast<std::streamsize>(cx.size()));
    y.read(cy.data(), static_cast<std::streamsize>(cy.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (std::memcmp(cx.data(), cy.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

// Whether `folder` holds exactly the files of `reference`, byte for byte.
bool SameFiles(const fs::path& reference, const fs::path& folder) {
  std::vector<std::string> want;
  std::vector<std::string> have;
  for (const auto& entry : fs::directory_iterator(reference))
    want.push_back(entry.path().filename());
  for (const auto& entry : fs::directory_iterator(folder)) have.push_back(entry.path().filename());
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  if (want != have) return false;
  return std::all_of(want.begin(), want.end(), [&](const std::string& name) {
    return SameFile(reference / name, folder / name);
  });
}

// Writes a file back and drops it from the page cache.
void DropFromCache(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path.string());
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// Removes what the last run wrote and makes the folder afresh. Nothing is
// synced: files deleted within seconds of being written never reach the
// disk, so no run pays for the writeback of another.
void FreshFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

bool OnPath(const std::string& program);
std::uint64_t CountInstructions(const Options& options, const std::vector<std::string>& command,
                                const Env& env, const std::string& toggle = {});

// A program that installs into a folder.
struct Installer {
  std::string name;
  std::vector<std::string> args;  // kOut stands for the output folder
  fs::path input;                 // what it reads
  bool installs = true;           // leaves the installed files, to be checked
};
constexpr const char* kOut = "{out}";
constexpr const char* kNoJoin = "floor reuse-thp, no join";
// The floor that also paints the setup program's gauge, on the buffers
// that are mostly the best floor's.
constexpr const char* kGaugeFloor = "floor reuse-thp, gauge";

// Medians of a program's runs, and its best run.
struct Figures {
  double wall = 0;
  double bestWall = 0;
  double cpu = 0;
  double run = 0;  // the run alone where the program says (engine, floor), else the process
  double bestRun = 0;
  long maxRssKib = 0;
};

std::map<std::string, Figures> Summarise(const std::map<std::string, std::vector<Sample>>& runs) {
  std::map<std::string, Figures> figures;
  for (const auto& [name, samples] : runs) {
    std::vector<double> wall, cpu, run;
    Figures f;
    for (const Sample& s : samples) {
      wall.push_back(s.wall);
      cpu.push_back(s.cpu);
      long long ns = 0;
      run.push_back(std::sscanf(s.output.c_str(), "run_ns %lld", &ns) == 1 ? ns / 1e9 : s.wall);
      f.maxRssKib = std::max(f.maxRssKib, s.maxRssKib);
    }
    f.wall = Median(wall);
    f.bestWall = *std::min_element(wall.begin(), wall.end());
    f.cpu = Median(cpu);
    f.run = Median(run);
    f.bestRun = *std::min_element(run.begin(), run.end());
    figures[name] = f;
  }
  return figures;
}

struct SizeResult {
  std::uint64_t mebibytes;
  bench::Shape shape;
  std::map<std::string, Figures> figures;
  std::string bestFloor;
  // The instructions of the engine's run and of the floor with the gauge's
  // (callgrind, only the run collected); 0 without valgrind.
  std::uint64_t engineInstructions = 0;
  std::uint64_t gaugeFloorInstructions = 0;
};

SizeResult MeasureSize(const Options& options, std::uint64_t mebibytes, int rounds) {
  const fs::path dir = options.work / (std::to_string(mebibytes) + "MiB");
  const fs::path medium = dir / "medium";
  const fs::path files = dir / "files";
  const fs::path tarball = dir / "files.tar";
  const fs::path out = dir / "out";
  const fs::path log = options.work / "bench.log";
  fs::remove_all(dir);
  fs::create_directories(medium);
  fs::create_directories(files);

  SizeResult result{mebibytes, bench::ShapeOfSize(mebibytes), {}, {}};
  std::fprintf(stderr, "%llu MiB: writing the package and the archive\n",
               static_cast<unsigned long long>(mebibytes));
  if (!bench::WritePackage(result.shape, medium / "NALTEP", files)) {
    Fail("cannot write the package: " + std::string(std::strerror(errno)));
  }
  std::vector<std::string> tarArgs = {"tar", "-cf", tarball.string(), "-C", files.string()};
  for (int entry = 0; entry < bench::kEntryCount; ++entry) {
    if (!bench::IsPartEntry(entry)) tarArgs.push_back(bench::kEntryNames[entry]);
    if (entry == bench::kFirstPartEntry + bench::kPartCount - 1) {
      tarArgs.push_back(bench::kProgramFileName);
    }
  }
  Run(tarArgs, {}, log, 600);
  // Both inputs come into the page cache the same way, by reading them.
  DropFromCache(medium / "NALTEP");
  DropFromCache(tarball);

  const fs::path benchBin = options.build / "bench";
  const std::string floorProgram = (benchBin / "bench_floor").string();
  const std::string package = (medium / "NALTEP").string();
  std::vector<Installer> installers;
  installers.push_back({"tar -xf", {"tar", "-xf", tarball.string(), "-C", kOut}, tarball});
  for (const char* backing : kFloorBackings) {
    installers.push_back(
        {std::string("floor ") + backing, {floorProgram, backing, package, kOut}, package});
  }
  installers.push_back(
      {kNoJoin, {floorProgram, "reuse-thp", package, kOut, "--no-join"}, package, false});
  installers.push_back({kGaugeFloor,
                        {(benchBin / "bench_floor_gauge").string(), "reuse-thp", package, kOut},
                        package});
  installers.push_back(
      {"engine", {(benchBin / "bench_engine").string(), medium.string(), kOut}, package});

  // The input is read through first, then the last run's files go, and the
  // run starts at once: it gets the memory that those files gave back while
  // it is still the guest's own (a virtual machine that takes free memory
  // back from its guest after a few seconds makes memory that lay free for
  // longer several times dearer to touch again).
  auto runOnce = [&](const Installer& installer) {
    ReadThrough(installer.input);
    FreshFolder(out);
    std::vector<std::string> args = installer.args;
    std::replace(args.begin(), args.end(), std::string(kOut), out.string());
    return Run(args, {{"QT_QPA_PLATFORM", "offscreen"}}, log, 1200);
  };

  for (const Installer& installer : installers) {
    std::fprintf(stderr, "%llu MiB: warming up %s\n", static_cast<unsigned long long>(mebibytes),
                 installer.name.c_str());
    runOnce(installer);
    if (installer.installs && !SameFiles(files, out)) {
      Fail(installer.name + " did not install the expected files");
    }
  }

  std::map<std::string, std::vector<Sample>> runs;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "%llu MiB: round %d of %d\n", static_cast<unsigned long long>(mebibytes),
                 round + 1, rounds);
    for (std::size_t i = 0; i < installers.size(); ++i) {
      const Installer& installer =
          installers[(i + static_cast<std::size_t>(round)) % installers.size()];
      runs[installer.name].push_back(runOnce(installer));
    }
  }
  if (OnPath("valgrind")) {
    const Env offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};
    FreshFolder(out);
    result.engineInstructions =
        CountInstructions(options, {(benchBin / "bench_engine").string(), medium.string(), out},
                          offscreen, "TFrmSetup::RunInstallation()");
    FreshFolder(out);
    result.gaugeFloorInstructions = CountInstructions(
        options, {(benchBin / "bench_floor_gauge").string(), "reuse-thp", package, out}, offscreen,
        "bench::RunFloor*");
  }
  fs::remove_all(out);
  result.figures = Summarise(runs);
  for (const char* backing : kFloorBackings) {
    const std::string name = std::string("floor ") + backing;
    if (result.bestFloor.empty() ||
        result.figures[name].run < result.figures[result.bestFloor].run) {
      result.bestFloor = name;
    }
  }
  if (!options.keep) fs::remove_all(dir);
  return result;
}

// Peak memory of a run that installs next to nothing: what the program
// needs of its own.
std::map<std::string, long> BareRss(const Options& options, const std::string& bestBacking) {
  const fs::path dir = options.work / "bare";
  const fs::path medium = dir / "medium";
  const fs::path out = dir / "out";
  fs::remove_all(dir);
  fs::create_directories(medium);
  fs::create_directories(dir / "files");
  if (!bench::WritePackage(bench::ShapeOfSize(0), medium / "NALTEP", dir / "files")) {
    Fail("cannot write the bare package");
  }
  const fs::path benchBin = options.build / "bench";
  std::map<std::string, long> rss;
  for (int round = 0; round < 5; ++round) {
    FreshFolder(out);
    Sample engine = Run({(benchBin / "bench_engine").string(), medium.string(), out.string()},
                        {{"QT_QPA_PLATFORM", "offscreen"}}, options.work / "bench.log", 120);
    FreshFolder(out);
    Sample floor = Run({(benchBin / "bench_floor").string(), bestBacking,
                        (medium / "NALTEP").string(), out.string()},
                       {}, options.work / "bench.log", 120);
    rss["engine"] = std::max(rss["engine"], engine.maxRssKib);
    rss["floor"] = std::max(rss["floor"], floor.maxRssKib);
  }
  if (!options.keep) fs::remove_all(dir);
  return rss;
}

// A private X server, when Xvfb is there.
class XServer {
 public:
  XServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display number and a newline when it is ready;
    // the pipe stays open, or the server would die writing into it.
    readyFd_ = ready[0];
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(readyFd_, &c, 1) == 1 && c != '\n') number += c;
    if (c == '\n' && !number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    close(readyFd_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when no server came up.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int readyFd_ = -1;
  std::string display_;
};

// The programs timed to their first painted window, and where they lie in
// the build tree.
const std::vector<std::pair<std::string, fs::path>> kStartupPrograms = {
    {"setup", "setup"}, {"window", "bench/bench_window"}, {"hello", "bench/bench_hello"}};

// Milliseconds to the first painted window, median and best run, per
// program; and the instructions each executed to it (offscreen, where
// valgrind is installed).
struct StartupFigures {
  std::map<std::string, double> median;
  std::map<std::string, double> best;
  std::map<std::string, std::uint64_t> instructions;
};

Env FirstPaintEnv(const Options& options, const Env& platform, const fs::path& mark) {
  Env env = platform;
  env.emplace_back("LD_PRELOAD", (options.build / "bench" / "libbench_first_paint.so").string());
  env.emplace_back("BENCH_FIRST_PAINT_FILE", mark.string());
  return env;
}

bool OnPath(const std::string& program) {
  std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':')) {
    if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The instructions a command executes, as callgrind counts them: from its
// loader on, or only within the function `toggle` when given.
std::uint64_t CountInstructions(const Options& options, const std::vector<std::string>& command,
                                const Env& env, const std::string& toggle) {
  const fs::path log = options.work / "callgrind.log";
  fs::remove(log);
  std::vector<std::string> args = {"valgrind", "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null"};
  if (!toggle.empty()) args.push_back("--toggle-collect=" + toggle);
  args.insert(args.end(), command.begin(), command.end());
  Run(args, env, log, 300);
  std::ifstream in(log);
  std::string line;
  std::uint64_t count = 0;
  while (std::getline(in, line)) {
    if (const auto at = line.find("Collected : "); at != std::string::npos) {
      count = std::stoull(line.substr(at + 12));
    }
  }
  if (count == 0)
    Fail("callgrind counted nothing for " + command.front() + ", see " + log.string());
  return count;
}

StartupFigures MeasureStartup(const Options& options, const Env& platform, bool countInstructions) {
  const fs::path mark = options.work / "first-paint";
  const fs::path log = options.work / "bench.log";
  const Env env = FirstPaintEnv(options, platform, mark);

  auto runOnce = [&](const fs::path& program) {
    fs::remove(mark);
    const Sample sample = Run({program.string()}, env, log, 60);
    long long paintedNs = 0;
    std::ifstream(mark) >> paintedNs;
    if (paintedNs == 0) Fail(program.string() + " painted no window");
    return static_cast<double>(paintedNs - sample.started) / 1e6;
  };

  std::map<std::string, std::vector<double>> times;
  const std::size_t count = kStartupPrograms.size();
  for (int round = -2; round < options.startupRounds; ++round) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto& [name, program] =
          kStartupPrograms[(i + static_cast<std::size_t>(round + 2)) % count];
      const double ms = runOnce(options.build / program);
      if (round >= 0) times[name].push_back(ms);  // the first two rounds warm up
    }
  }
  StartupFigures figures;
  for (const auto& [name, program] : kStartupPrograms) {
    figures.median[name] = Median(times[name]);
    figures.best[name] = *std::min_element(times[name].begin(), times[name].end());
    if (countInstructions) {
      // The first-paint hook in `env` ends the program at its first paint.
      figures.instructions[name] =
          CountInstructions(options, {(options.build / program).string()}, env);
    }
  }
  return figures;
}

std::string FirstLine(const fs::path& file, const std::string& prefix) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return line.substr(line.find(':') + 1);
  }
  return {};
}

std::string FileSystemOf(const fs::path& path) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return "?";
  switch (info.f_type) {
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    case 0x794C7630:
      return "overlayfs";
    default:
      return "0x" + [&] {
        std::ostringstream hex;
        hex << std::hex << info.f_type;
        return hex.str();
      }();
  }
}

std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(" \t"));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void PrintMachine(const Options& options) {
  utsname host{};
  uname(&host);
  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
  std::string thp;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), thp);
  std::printf("- date: %s\n", date);
  std::printf("- machine: %s, %ld CPUs, %s RAM, Linux %s\n",
              Trim(FirstLine("/proc/cpuinfo", "model name")).c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              Trim(FirstLine("/proc/meminfo", "MemTotal")).c_str(), host.release);
  std::printf("- file system of %s: %s; transparent huge pages: %s\n", options.work.c_str(),
              FileSystemOf(options.work).c_str(), thp.c_str());
}

std::string Ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", a / b);
  return text;
}

double MiB(std::uint64_t bytes) { return static_cast<double>(bytes) / kMiB; }

void PrintSummary(const SizeResult& r, const std::map<std::string, long>& bare,
                  const StartupFigures& offscreen, const std::optional<StartupFigures>& onX) {
  const Figures& tar = r.figures.at("tar -xf");
  const Figures& floor = r.figures.at(r.bestFloor);
  const Figures& heap = r.figures.at("floor heap");
  const Figures& noJoin = r.figures.at(kNoJoin);
  const Figures& engine = r.figures.at("engine");
  std::printf("\n### Summary, package of %llu MiB\n\n",
              static_cast<unsigned long long>(r.mebibytes));
  std::printf(
      "| ratio | wall, medians | wall, best runs | CPU, medians | goal |\n"
      "|---|---:|---:|---:|---:|\n");
  // The engine's CPU time is always that of its whole process.
  auto row = [](const std::string& what, double a, double b, double bestA, double bestB,
                const std::string& cpu, const char* goal) {
    std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), Ratio(a, b).c_str(),
                Ratio(bestA, bestB).c_str(), cpu.c_str(), goal);
  };
  auto cpu = [](const Figures& a, const Figures& b) { return Ratio(a.cpu, b.cpu); };
  // Like with like: the two runs that time themselves, or two whole
  // processes (tar times nothing of its own).
  row("engine run / best floor run (" + r.bestFloor + ")", engine.run, floor.run, engine.bestRun,
      floor.bestRun, cpu(engine, floor), "1.05");
  const Figures& gauge = r.figures.at(kGaugeFloor);
  row(std::string("engine run / ") + kGaugeFloor + " run", engine.run, gauge.run, engine.bestRun,
      gauge.bestRun, cpu(engine, gauge), "1.05");
  row("engine process / tar -xf process", engine.wall, tar.wall, engine.bestWall, tar.bestWall,
      cpu(engine, tar), "1.30");
  row("engine process / best floor process", engine.wall, floor.wall, engine.bestWall,
      floor.bestWall, cpu(engine, floor), "");
  row("best floor / tar -xf", floor.wall, tar.wall, floor.bestWall, tar.bestWall, cpu(floor, tar),
      "");
  row("floor heap / tar -xf", heap.wall, tar.wall, heap.bestWall, tar.bestWall, cpu(heap, tar), "");
  row(std::string(kNoJoin) + " / tar -xf", noJoin.wall, tar.wall, noJoin.bestWall, tar.bestWall,
      cpu(noJoin, tar), "");
  const double extra = static_cast<double>(engine.maxRssKib - bare.at("engine")) / 1024;
  std::printf("| engine peak RSS above its bare run / largest entry | %.4f | | | 1.00 |\n",
              extra / MiB(r.shape.LargestEntry()));
  auto startup = [&row](const char* platform, const StartupFigures& f, const char* other,
                        const char* what, const char* goal) {
    row(std::string("setup start-up / ") + what + ", " + platform, f.median.at("setup"),
        f.median.at(other), f.best.at("setup"), f.best.at(other), "", goal);
  };
  startup("offscreen", offscreen, "hello", "minimal Qt program", "1.10");
  if (onX) startup("Xvfb", *onX, "hello", "minimal Qt program", "1.10");
  startup("offscreen", offscreen, "window", "the setup window in plain Qt", "");
  if (onX) startup("Xvfb", *onX, "window", "the setup window in plain Qt", "");
}

void PrintThroughput(const SizeResult& r) {
  const double installed = MiB(r.shape.InstalledSize());
  const Figures& tar = r.figures.at("tar -xf");
  const Figures& floor = r.figures.at(r.bestFloor);
  std::printf("\n### Install of %.0f MiB (program file %.0f MiB, largest entry %.0f MiB)\n\n",
              MiB(r.shape.PackageSize()), MiB(r.shape.ProgramFileSize()),
              MiB(r.shape.LargestEntry()));
  std::printf(
      "| program | wall s, median | best | run s, median | MiB/s | CPU s | / tar | / best floor "
      "| peak RSS MiB |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  // The run column: the program's own figure of its work (engine, floors);
  // the ratio to the best floor compares like with like.
  auto row = [&](const std::string& label, double wall, double best, const Figures& f) {
    const bool ownRun = f.run != f.wall;
    char run[32] = "";
    if (ownRun) std::snprintf(run, sizeof run, "%.3f", f.run);
    std::printf("| %s | %.3f | %.3f | %s | %.0f | %.3f | %s | %s | %.1f |\n", label.c_str(), wall,
                best, run, installed / wall, f.cpu, Ratio(wall, tar.wall).c_str(),
                ownRun ? Ratio(f.run, floor.run).c_str() : Ratio(wall, floor.wall).c_str(),
                static_cast<double>(f.maxRssKib) / 1024);
  };
  row("tar -xf", tar.wall, tar.bestWall, tar);
  for (const char* backing : kFloorBackings) {
    const std::string name = std::string("floor ") + backing;
    const Figures& f = r.figures.at(name);
    row(name == r.bestFloor ? name + " (best floor)" : name, f.wall, f.bestWall, f);
  }
  const Figures& noJoin = r.figures.at(kNoJoin);
  row(std::string(kNoJoin) + " (not an installation)", noJoin.wall, noJoin.bestWall, noJoin);
  const Figures& gauge = r.figures.at(kGaugeFloor);
  row(kGaugeFloor, gauge.wall, gauge.bestWall, gauge);
  const Figures& engine = r.figures.at("engine");
  row("engine", engine.wall, engine.bestWall, engine);
}

void PrintGrowth(const std::vector<SizeResult>& results) {
  std::printf("\n### Growth with the package size (wall s, medians)\n\n");
  std::printf(
      "| package MiB | tar -xf | best floor run | engine run | engine process | "
      "engine process / tar | engine run / best floor run | engine run / %s run | "
      "the same, instructions (callgrind) | engine s per GiB |\n",
      kGaugeFloor);
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const SizeResult& r : results) {
    const Figures& tar = r.figures.at("tar -xf");
    const Figures& floor = r.figures.at(r.bestFloor);
    const Figures& gauge = r.figures.at(kGaugeFloor);
    const Figures& engine = r.figures.at("engine");
    char instructions[64] = "-";
    if (r.gaugeFloorInstructions > 0) {
      const auto engineCount = static_cast<double>(r.engineInstructions);
      const auto floorCount = static_cast<double>(r.gaugeFloorInstructions);
      std::snprintf(instructions, sizeof instructions, "%s (%.2f M / %.2f M)",
                    Ratio(engineCount, floorCount).c_str(), engineCount / 1e6, floorCount / 1e6);
    }
    std::printf("| %llu | %.3f | %.3f (%s) | %.3f | %.3f | %s | %s | %s | %s | %.3f |\n",
                static_cast<unsigned long long>(r.mebibytes), tar.wall, floor.run,
                r.bestFloor.substr(6).c_str(), engine.run, engine.wall,
                Ratio(engine.wall, tar.wall).c_str(), Ratio(engine.run, floor.run).c_str(),
                Ratio(engine.run, gauge.run).c_str(), instructions,
                engine.run / (MiB(r.shape.PackageSize()) / 1024));
  }
}

void PrintMemory(const SizeResult& r, const std::map<std::string, long>& bare) {
  const double largest = MiB(r.shape.LargestEntry());
  std::printf("\n### Peak memory at %llu MiB (largest entry %.2f MiB)\n\n",
              static_cast<unsigned long long>(r.mebibytes), largest);
  std::printf(
      "| program | peak RSS MiB | bare run MiB | peak - bare MiB | (peak - bare) / largest entry "
      "|\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  auto row = [&](const std::string& label, long peak, long bareKib) {
    const double extra = static_cast<double>(peak - bareKib) / 1024;
    std::printf("| %s | %.2f | %.2f | %.2f | %.4f |\n", label.c_str(),
                static_cast<double>(peak) / 1024, static_cast<double>(bareKib) / 1024, extra,
                extra / largest);
  };
  row("engine", r.figures.at("engine").maxRssKib, bare.at("engine"));
  row(r.bestFloor, r.figures.at(r.bestFloor).maxRssKib, bare.at("floor"));
}

void PrintStartup(const StartupFigures& offscreen, const std::optional<StartupFigures>& onX) {
  std::printf("\n### Start-up to the first painted window (ms)\n\n");
  std::printf(
      "| platform | setup, median | best | setup window in plain Qt, median | best | minimal Qt "
      "program, median | best | setup / plain-Qt window, medians | setup / minimal, medians "
      "|\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  auto row = [](const char* platform, const StartupFigures& f) {
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %s | %s |\n", platform,
                f.median.at("setup"), f.best.at("setup"), f.median.at("window"),
                f.best.at("window"), f.median.at("hello"), f.best.at("hello"),
                Ratio(f.median.at("setup"), f.median.at("window")).c_str(),
                Ratio(f.median.at("setup"), f.median.at("hello")).c_str());
  };
  row("offscreen", offscreen);
  if (onX) row("Xvfb", *onX);
  if (offscreen.instructions.empty()) {
    std::printf("\nInstructions not counted: valgrind is not installed.\n");
    return;
  }
  std::printf(
      "\n### Instructions to the first painted window, offscreen (callgrind)\n\n"
      "| program | instructions | / minimal Qt program | / setup window in plain Qt |\n"
      "|---|---:|---:|---:|\n");
  const auto& count = offscreen.instructions;
  for (const auto& [name, label] : std::vector<std::pair<std::string, std::string>>{
           {"setup", "`setup`"}, {"window", "`bench_window`"}, {"hello", "`bench_hello`"}}) {
    std::printf(
        "| %s | %.1f million | %s | %s |\n", label.c_str(),
        static_cast<double>(count.at(name)) / 1e6,
        Ratio(static_cast<double>(count.at(name)), static_cast<double>(count.at("hello"))).c_str(),
        Ratio(static_cast<double>(count.at(name)), static_cast<double>(count.at("window")))
            .c_str());
  }
}

std::vector<std::uint64_t> ParseSizes(const std::string& text) {
  std::vector<std::uint64_t> sizes;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) sizes.push_back(std::stoull(item));
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      options.keep = true;
      continue;
    }
    if (arg == "--startup-only") {
      options.startupOnly = true;
      continue;
    }
    if (i + 1 >= argc) Fail("usage: " + std::string(kUsage));
    const std::string value = argv[++i];
    if (arg == "--build") {
      options.build = fs::absolute(value);
    } else if (arg == "--work") {
      options.work = fs::absolute(value);
    } else if (arg == "--sizes") {
      options.sizes = ParseSizes(value);
    } else if (arg == "--rounds") {
      options.rounds = std::stoi(value);
    } else if (arg == "--startup-rounds") {
      options.startupRounds = std::stoi(value);
    } else {
      Fail("usage: " + std::string(kUsage));
    }
  }
  if (options.build.empty() || options.sizes.empty() || options.rounds < 1 ||
      options.startupRounds < 1) {
    Fail("usage: " + std::string(kUsage));
  }
  if (options.work.empty()) options.work = options.build / "bench-data";
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  fs::create_directories(options.work);
  fs::remove(options.work / "bench.log");

  std::printf("## Results\n\n");
  PrintMachine(options);
  std::printf("- load average before: %s\n", LoadAverage().c_str());
  std::fflush(stdout);

  auto measureStartup = [&options] {
    std::fprintf(stderr, "start-up, offscreen\n");
    const StartupFigures offscreen =
        MeasureStartup(options, {{"QT_QPA_PLATFORM", "offscreen"}}, OnPath("valgrind"));
    std::optional<StartupFigures> onX;
    XServer x;
    if (!x.Display().empty()) {
      std::fprintf(stderr, "start-up, Xvfb %s\n", x.Display().c_str());
      onX = MeasureStartup(options, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}}, false);
    }
    return std::make_pair(offscreen, onX);
  };
  if (options.startupOnly) {
    const auto [offscreen, onX] = measureStartup();
    std::printf("- load average after: %s\n", LoadAverage().c_str());
    std::printf("- rounds: %d for start-up\n", options.startupRounds);
    PrintStartup(offscreen, onX);
    if (!options.keep) fs::remove_all(options.work);
    return 0;
  }

  // The package, the files it installs, their archive and one output
  // (the floor without the join leaves its part files as well).
  const std::uint64_t needed = 5 * options.sizes.back() * 1024 * 1024;
  if (fs::space(options.work).available < needed) {
    Fail("needs " + std::to_string(needed >> 30) + " GiB free in " + options.work.string());
  }

  std::vector<SizeResult> results;
  for (std::uint64_t size : options.sizes) {
    results.push_back(MeasureSize(options, size, options.rounds));
  }
  const SizeResult& largest = results.back();
  const std::map<std::string, long> bare = BareRss(options, largest.bestFloor.substr(6));

  const auto [offscreen, onX] = measureStartup();
  std::printf("- load average after: %s\n", LoadAverage().c_str());
  std::printf("- rounds: %d per package size, %d for start-up\n", options.rounds,
              options.startupRounds);

  PrintSummary(largest, bare, offscreen, onX);
  PrintThroughput(largest);
  PrintGrowth(results);
  PrintMemory(largest, bare);
  PrintStartup(offscreen, onX);
  if (!options.keep) fs::remove_all(options.work);
  return 0;
}
