// The installation engine of the setup window: it writes the entries of the
// package into the target directory, joins the program file from its seven
// parts, and tells the user how it went.
//
// A package is a sequence of entries, each a signed 32-bit little-endian
// length followed by that many bytes of data. A part entry's data is itself
// a length and a payload, followed by bytes that are ignored.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "rtl/errors.h"
#include "rtl/inout.h"
#include "rtl/memory.h"
#include "src/install/install.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"

namespace {

constexpr const char* kPackageName = "NALTEP";
constexpr const char* kProgramFileName = "NALTrain.exe";
constexpr int kPartCount = 7;

std::string PartFileName(int part) { return "dat" + std::to_string(part); }

// Reads a length field; 0 when it could not be read in full.
std::int32_t ReadLength(rtl::File& file) {
  std::array<std::uint8_t, 4> bytes{};
  if (file.BlockRead(bytes.data(), bytes.size()) != bytes.size()) return 0;
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// How many of the `length` bytes that follow a length field the file still
// holds. A negative length, or one that reaches past the end of the file, is
// a read past the end: only what is there will be read, so no more than that
// is ever allocated.
std::uint32_t DataSize(rtl::File& file, std::int32_t length) {
  if (!file.IsOpen()) return 0;  // the failed read of the length said so
  const std::int64_t left = file.BytesLeft();
  if (length < 0 || length > left) {
    rtl::SetInOutRes(rtl::kReadPastEnd);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(length, 0, left));
  }
  return static_cast<std::uint32_t>(length);
}

// Fills the buffer from the file and returns how many bytes arrived.
std::uint32_t ReadData(rtl::File& file, rtl::Buffer& buffer) {
  if (buffer.Size() == 0) return 0;
  return file.BlockRead(buffer.Data(), static_cast<std::uint32_t>(buffer.Size()));
}

}  // namespace

void TFrmSetup::ExtractEntry(const rtl::PathString& Name) {
  const std::int32_t length = ReadLength(PackageFile);
  rtl::Buffer buffer(DataSize(PackageFile, length));
  const std::uint32_t bytesRead = ReadData(PackageFile, buffer);

  // Exactly the bytes that were read, in one write.
  rtl::File output;
  output.Assign(Name);
  output.Rewrite(1);
  output.BlockWrite(buffer.Data(), bytesRead);
  output.Close();

  // Between two entries the windows are repainted and the desktop and a
  // screen reader answered; what the user types or clicks meanwhile is lost.
  vcl::Application->ProcessDesktopMessages();
}

void TFrmSetup::JoinProgramFile() {
  rtl::File program;
  program.Assign(TargetPath + kProgramFileName);
  program.Rewrite(1);

  for (int part = 1; part <= kPartCount; ++part) {
    const rtl::PathString partName = TargetPath + PartFileName(part);
    rtl::File partFile;
    partFile.Assign(partName);
    partFile.Reset(1, rtl::FileMode::kReadWrite);
    const std::int32_t length = ReadLength(partFile);
    rtl::Buffer buffer(DataSize(partFile, length));
    const std::uint32_t bytesRead = ReadData(partFile, buffer);
    partFile.Close();
    rtl::DeleteFile(partName);  // a part file that stays behind is not reported
    program.BlockWrite(buffer.Data(), bytesRead);
    vcl::Application->ProcessDesktopMessages();
  }

  program.Close();
}

void TFrmSetup::RunInstallation() {
  Gauge1->SetVisible(true);

  if (!rtl::SetCurrentDirectory(TargetPath)) {
    rtl::CreateDirectory(TargetPath);
    rtl::SetCurrentDirectory(TargetPath);
  }

  PackageFile.Assign(SourcePath + kPackageName);
  try {
    // The distribution medium is usually write-protected: read only.
    PackageFile.Reset(1, rtl::FileMode::kReadOnly);
    rtl::InOutCheck();

    ExtractEntry(TargetPath + "NALdemo.hlp");
    Gauge1->SetProgress(10);
    ExtractEntry(TargetPath + "Nal.cfg");
    ExtractEntry(TargetPath + "bu_mess.1");
    ExtractEntry(TargetPath + "bu_mess.2");
    for (int part = 1; part <= kPartCount; ++part) {
      ExtractEntry(TargetPath + PartFileName(part));
      Gauge1->AddProgress(10);
    }
    JoinProgramFile();
    ExtractEntry(TargetPath + "message.1");
    Gauge1->AddProgress(10);
    ExtractEntry(TargetPath + "message.2");
    ExtractEntry(TargetPath + "phone.1");
    ExtractEntry(TargetPath + "phone.2");
    ExtractEntry(TargetPath + "station.1");
    ExtractEntry(TargetPath + "station.2");
    Gauge1->SetProgress(100);

    // Whatever failed on the way is reported here.
    PackageFile.Close();
    rtl::InOutCheck();

    Gauge1->SetVisible(false);
    vcl::Application->MessageBox("Die Installation wurde erfolgreich beendet!", "...");
  } catch (const rtl::EInOutError& error) {
    vcl::MessageDlg(std::string("Folgender Fehler trat auf: ") + error.what(),
                    vcl::MsgDlgType::kError);
  }
}
