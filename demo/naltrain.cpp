// The demo's stand-in for the training program that a medium installs: it
// says what it is and which files it found beside itself.
#include <filesystem>
#include <iostream>

int main(int /*argc*/, char** argv) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::absolute(argv[0]).parent_path();
  std::cout << "NAL TEP Training (Demoversion)\n";
  for (const char* name : {"Nal.cfg", "NALdemo.hlp", "message.1", "station.1"}) {
    std::cout << "  " << name << (fs::exists(folder / name) ? " gefunden\n" : " fehlt\n");
  }
  return 0;
}
